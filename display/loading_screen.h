// The loading picture, shown in every buffer of the flipping chain while the show
// parts load.
#pragma once

#include "platform/d3d7.h"

void ShowLoadingScreen(IDirect3DDevice7* device);
