// Writes the manual page at build time: lockstep-manual SECTIONS DATE OUTPUT,
// SECTIONS being the roff of the page's other sections.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "driver/manual_page.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: lockstep-manual SECTIONS DATE OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    std::stringstream sections;
    sections << in.rdbuf();
    if (!in) {
        std::fprintf(stderr, "lockstep-manual: %s: cannot be read\n", argv[1]);
        return 1;
    }
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out << ManualPage(argv[2], sections.str());
    out.close();
    if (!out) {
        std::fprintf(stderr, "lockstep-manual: %s: cannot be written\n", argv[3]);
        return 1;
    }
    return 0;
}
