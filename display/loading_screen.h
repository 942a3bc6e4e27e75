// The loading picture, shown in every buffer of the flipping chain while the show
// parts load: drawn with the device, presented by flipping the chain's primary
// surface (none: drawn only).
#pragma once

#include "platform/d3d7.h"

void ShowLoadingScreen(IDirect3DDevice7* device, IDirectDrawSurface7* primary);
