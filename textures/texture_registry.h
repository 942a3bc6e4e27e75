// Image files turned into Direct3D texture surfaces, and the TextureRegistry: the
// textures the show shares, known by the exact (case-sensitive) path they were
// loaded from.
//
// Ownership: the registry owns the one reference of each of its surfaces until
// ReleaseTextures. LoadTextureSurface and LoadAlphaMap with TEX_ALPHA_ONLY hand a
// new surface to the caller, who releases it. FindTexture adds no reference.
//
// Every texture asks for format kind 1 (32 bits with alpha), so its texels are the
// image words unchanged (0xAARRGGBB); the image is stretched over the whole
// texture by a Blt. Registry textures carry a source colour key of black.
#pragma once

#include <cstdint>

#include "platform/d3d7.h"
#include "textures/image.h"

// Texture flags for LoadTexture, LoadTextureSurface and LoadAlphaMap. The show
// passes kTextureFlags for textures, kAlphaOnlyFlags for alpha-only textures, 0
// to write an alpha map into an existing texture.
constexpr DWORD TEX_FORMAT_KIND = 0x01;    // LoadTextureSurface takes its kind argument
constexpr DWORD TEX_SYSTEM_MEMORY = 0x04;  // adds DDSCAPS_SYSTEMMEMORY
constexpr DWORD TEX_MANAGED = 0x08;        // sets DDSCAPS2_TEXTUREMANAGE
constexpr DWORD TEX_SQUARE = 0x10;         // both sides become the larger (after TEX_POW2)
constexpr DWORD TEX_POW2 = 0x20;           // each side becomes a power of two, at least the side
constexpr DWORD TEX_ALPHA_ONLY = 0x40;     // LoadAlphaMap creates a new alpha-only texture

constexpr DWORD kTextureFlags = TEX_POW2 | TEX_SQUARE | TEX_MANAGED;  // 0x38
constexpr DWORD kAlphaOnlyFlags = kTextureFlags | TEX_ALPHA_ONLY;     // 0x78

// Pixel-format kinds that ChooseTextureFormat accepts.
constexpr int32_t kFormatArgb8888 = 1;  // 32 bits with DDPF_ALPHAPIXELS
constexpr int32_t kFormatArgb1555 = 2;  // 16 bits with alpha, 15 colour bits
constexpr int32_t kFormatXrgb1555 = 3;  // 16 bits without alpha, 15 colour bits
constexpr int32_t kFormatXrgb8888 = 4;  // 32 bits without alpha
constexpr int32_t kFormatRgb565 = 5;    // 16 bits without alpha, 16 colour bits

// Longest path the registry stores is one less than this (the name is zero-ended).
constexpr int kTextureNameSize = 80;

struct TextureNode {
    IDirectDrawSurface7* surface = nullptr;  // the node owns this reference
    char name[kTextureNameSize] = {};        // the path given to LoadTexture
    TextureNode* next = nullptr;
};

// New nodes are pushed at the head; the list ends with null.
struct TextureRegistry {
    TextureNode* head = nullptr;
};
extern TextureRegistry gTextureRegistry;

// The context ChooseTextureFormat receives from EnumTextureFormats.
struct FormatRequest {
    DDPIXELFORMAT* destination = nullptr;  // where the chosen format is copied
    int32_t kind = 0;                      // wanted kind, 1 to 5
    int32_t found = 0;                     // set to 1 once a format is chosen
};

// Registers the texture under path; 0 also when path is registered already
// (whatever the flags). Paths of kTextureNameSize characters or more are refused.
HRESULT LoadTexture(const char* path, IDirect3DDevice7* device, DWORD flags);
// The surface registered under exactly path, or null. Adds no reference.
IDirectDrawSurface7* FindTexture(const char* path);
// Reads path (".bmp", ".jpg" or ".tga", any letter case) into a new texture in
// *surfaceSlot, owned by the caller. kind is consulted only with TEX_FORMAT_KIND.
HRESULT LoadTextureSurface(const char* path, IDirectDrawSurface7** surfaceSlot,
                           IDirect3DDevice7* device, DWORD flags, int32_t kind);
// With TEX_ALPHA_ONLY: *surfaceSlot must be null and receives a new texture whose
// texels are black with the map's alpha. Without: *surfaceSlot must hold a 32-bit
// texture, whose alpha bytes take the map resampled to the texture's size.
HRESULT LoadAlphaMap(const char* path, IDirectDrawSurface7** surfaceSlot, IDirect3DDevice7* device,
                     DWORD flags);
// Releases every registry texture, oldest first, and empties the registry. Runs at
// program exit by itself; tests may call it earlier (before their device goes).
void ReleaseTextures();

// Supporting operations.
// The device's IDirectDraw7 with one reference added, or null.
IDirectDraw7* GetDirectDraw(IDirect3DDevice7* device);
// All 124 bytes zero, then dwSize = 124 and ddpfPixelFormat.dwSize = 32.
void InitSurfaceDesc(DDSURFACEDESC2* desc);
// Converts image to the texture's format and stretches it over the whole texture.
HRESULT FillSurfaceFromImage(Image* image, IDirectDrawSurface7* texture);
// 32 bits: unchanged. 16 bits: the words become Pack565 or Pack555 (by the mask
// bits), packed two bytes apart from the start of the same array. Else E_FAIL.
HRESULT ConvertToSurfaceFormat(Image* image, const DDPIXELFORMAT* format);
// The EnumTextureFormats callback: request is a FormatRequest. Returns
// D3DENUMRET_CANCEL once it has chosen a format, D3DENUMRET_OK to go on.
HRESULT ChooseTextureFormat(LPDDPIXELFORMAT format, LPVOID request);
int CountBits(DWORD mask);
uint16_t Pack565(uint32_t pixel);
uint16_t Pack555(uint32_t pixel);
// Every byte v of map becomes the word v << 24 in words (which must be empty); the
// map's bytes are freed.
HRESULT ExpandAlpha(AlphaImage* map, Image* words);
// Nearest-value resampling with running float steps; nothing changes when the map
// already has that size.
HRESULT ResampleAlpha(AlphaImage* map, int32_t width, int32_t height);
