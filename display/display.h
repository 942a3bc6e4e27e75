// The display: the 640 x 480 x 32 exclusive mode, a flipping chain of a primary
// surface and two back buffers, a Z-buffer with stencil, the device and its
// viewport; the set-up log "log.txt"; presenting frames and restoring lost
// surfaces. SetupDisplay also shows the loading screen and loads the show parts
// through the hook the driver installs; ReleaseDisplay releases them.
//
// Results are HRESULTs: 0 on success, negative on failure.
#pragma once

#include "platform/d3d7.h"

// The set-up log, in the working directory, rewritten by every set-up.
inline constexpr const char* kDisplayLogPath = "log.txt";

HRESULT SetupDisplay(HWND window, const GUID& deviceGuid);
HRESULT ReleaseDisplay();
// The EnumZBufferFormats callback: takes the first format with a stencil channel.
HRESULT ChooseDepthFormat(DDPIXELFORMAT* format, void* context);
HRESULT FlipFrame();
HRESULT RestoreSurfaces();

// What the driver draws with and reads frames back from; null when not set up.
IDirect3DDevice7* DisplayDevice();
IDirectDrawSurface7* DisplayBackBuffer();

// Seams for tests of the set-up order. Null puts the platform's back.
using DirectDrawCreateFunction = HRESULT (*)(GUID* guid, LPVOID* directDraw, REFIID iid,
                                             IUnknown* outer);
void SetDirectDrawCreate(DirectDrawCreateFunction create);
using LoadingScreenFunction = void (*)(IDirect3DDevice7* device, IDirectDrawSurface7* primary);
void SetLoadingScreen(LoadingScreenFunction show);

// What loads every show part at the end of SetupDisplay and releases them at
// the start of ReleaseDisplay; installed by the driver, which knows the parts.
// Null loads and releases nothing.
using ShowPartsFunction = void (*)(IDirect3DDevice7* device);
void SetShowParts(ShowPartsFunction load, ShowPartsFunction release);
