// The two scene files of the scenes folder, as bytes.
#pragma once

#include "tools/writers/le_bytes.h"

namespace content {

// The title scene: abstract rings, a knot and a spiral of boxes around a light
// at the origin, seen by "Camera01" over frames 0 to 700.
writers::le::Bytes BuildOvScene();
// The psycho scene: "FADDO", Object01 to Object08, four plates, lights and
// emitters, seen by "Camera02" over frames 0 to 1800.
writers::le::Bytes BuildPsychoScene();

}  // namespace content
