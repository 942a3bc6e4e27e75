// A recording stand-in for DirectDraw, its surfaces, Direct3D and the device, for
// the tests where the order of the set-up calls is the behaviour. Installed with
// SetDirectDrawCreate(FakeDirectDrawCreate). Every object counts towards
// FakeWorld().live while it exists, so a test can see that nothing is leaked.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/d3d7.h"

struct FakeWorld {
    std::vector<std::string> calls;  // "Object.Call args", in call order
    int live = 0;                    // objects not yet destroyed
    // Settings of the next set-up.
    std::vector<DDPIXELFORMAT> zFormats;  // offered by EnumZBufferFormats, in order
    DWORD displayBits = 32;               // what GetDisplayMode reports
    std::string failCall;                 // "Object.Call" that fails, or empty
    HRESULT failWith = E_FAIL;
    bool lost = false;        // IsLost reports a loss
    int deviceExtraRefs = 0;  // references the device keeps after its owner's release
    std::vector<uint32_t> backBufferPixels;  // 640 x 480, what Lock gives
};
FakeWorld& World();
void ResetFakeWorld();

DDPIXELFORMAT DepthFormat(DWORD depthBits, DWORD stencilMask);

HRESULT FakeDirectDrawCreate(GUID* guid, LPVOID* directDraw, REFIID iid, IUnknown* outer);

// Calls recorded by the fake whose text starts with prefix.
std::vector<std::string> CallsStartingWith(const std::string& prefix);
