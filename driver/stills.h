// Frames read back from the back buffer and written as PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d7.h"

// The frame as 8-bit RGB rows, top row first; false (with a reason) when the
// surface cannot be read.
bool ReadFrameRgb(IDirectDrawSurface7* surface, std::vector<uint8_t>* rgb, uint32_t* width,
                  uint32_t* height, std::string* error);

// Writes 8-bit RGB rows as a PNG file; false (with a reason) on failure.
bool WritePngRgb(const std::string& path, const std::vector<uint8_t>& rgb, uint32_t width,
                 uint32_t height, std::string* error);

// Makes the folder when it is missing and writes and removes a file in it, so that
// a folder that cannot take the stills is found before the first frame, not after
// the whole run; false with the reason.
bool PrepareStillsFolder(const std::string& folder, std::string* error);

// "frame_<ms>.png" in folder, the milliseconds in nine digits (frame_000169500.png).
std::string StillPath(const std::string& folder, uint32_t ms);

// Every still's name is one a file can be written under (not a folder, a link
// or a file another run is writing); false with the first that is not, and why.
bool CheckStillNames(const std::string& folder, const std::vector<uint32_t>& timesMs,
                     std::string* path, std::string* error);
