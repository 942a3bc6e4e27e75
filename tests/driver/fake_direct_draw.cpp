// The display tests' recording DirectDraw; each test program compiles its own copy.
#include "tests/display/fake_direct_draw.cpp"
