#include "display/loading_screen.h"

void ShowLoadingScreen(IDirect3DDevice7* device) { (void)device; }
