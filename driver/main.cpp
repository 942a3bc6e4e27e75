// Entry point of the show.
#include <cstdio>

int main() {
    std::fprintf(stderr, "lockstep: the show is not assembled yet\n");
    return 1;
}
