// Which vertices of a triangle list, strip or fan make triangle t, in the order
// GL takes them with the first vertex provoking: a list's triangles are three
// vertices each; a strip's odd triangles run the other way, so their last two
// corners swap, which keeps their first vertex (the flat-shading one) and their
// facing; a fan's triangles start at their first rim vertex and end at the hub.
// The device's triangle-by-triangle path and the merged draws both follow it.
#pragma once

#include <cstddef>

namespace platform {

enum class TriangleRun { List, Strip, Fan };

inline void TriangleCorners(TriangleRun run, size_t t, size_t corner[3]) {
    switch (run) {
        case TriangleRun::List:
            corner[0] = 3 * t;
            corner[1] = 3 * t + 1;
            corner[2] = 3 * t + 2;
            return;
        case TriangleRun::Strip:
            corner[0] = t;
            corner[1] = t + 1 + (t & 1);
            corner[2] = t + 2 - (t & 1);
            return;
        case TriangleRun::Fan:
            corner[0] = t + 1;
            corner[1] = t + 2;
            corner[2] = 0;
            return;
    }
}

}  // namespace platform
