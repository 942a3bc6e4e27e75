#include "textures/texture_registry.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/report.h"

using platform::FileSubject;
using platform::Report;

TextureRegistry gTextureRegistry;

namespace {

constexpr DWORD kTextureDescFlags =
    DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_CKSRCBLT;  // 0x11007
constexpr DWORD kPlainDescFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
constexpr DWORD kUnsupportedPixelFlags = DDPF_LUMINANCE | DDPF_BUMPLUMINANCE | DDPF_BUMPDUDV;

// Releases a COM-style object when it goes out of scope.
template <typename T>
struct Held {
    T* object = nullptr;
    Held() = default;
    explicit Held(T* o) : object(o) {}
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
        if (object != nullptr)
            object->Release();
    }
};

uint32_t NextPowerOfTwo(uint32_t side) {
    uint32_t size = 1;
    while (size < side)
        size <<= 1;
    return size;
}

void TextureSize(uint32_t width, uint32_t height, DWORD flags, DWORD* outWidth, DWORD* outHeight) {
    if (flags & TEX_POW2) {
        width = NextPowerOfTwo(width);
        height = NextPowerOfTwo(height);
    }
    if (flags & TEX_SQUARE) {
        const uint32_t side = width > height ? width : height;
        width = height = side;
    }
    *outWidth = width;
    *outHeight = height;
}

void TextureCaps(DWORD flags, DDSCAPS2* caps) {
    caps->dwCaps = DDSCAPS_TEXTURE;
    if (flags & TEX_SYSTEM_MEMORY)
        caps->dwCaps |= DDSCAPS_SYSTEMMEMORY;
    if (flags & TEX_MANAGED)
        caps->dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
}

// Asks the device for a format of the kind; the chosen one lands in desc.
bool FindFormat(IDirect3DDevice7* device, int32_t kind, DDSURFACEDESC2* desc) {
    FormatRequest request;
    request.destination = &desc->ddpfPixelFormat;
    request.kind = kind;
    request.found = 0;
    device->EnumTextureFormats(ChooseTextureFormat, &request);
    return request.found != 0;
}

HRESULT ReadImageByExtension(const char* path, Image* image) {
    const char* extension = std::strrchr(path, '.');
    if (extension == nullptr) {
        Report(FileSubject(path), "no file extension (.bmp, .jpg or .tga)");
        return E_FAIL;
    }
    if (strcasecmp(extension, ".bmp") == 0)
        return ReadBmp(path, image);
    if (strcasecmp(extension, ".jpg") == 0)
        return ReadJpeg(path, image);
    if (strcasecmp(extension, ".tga") == 0)
        return ReadTga(path, image);
    Report(FileSubject(path), "extension %s is not .bmp, .jpg or .tga", extension);
    return E_FAIL;
}

// The device's largest texture; a device that cannot say is taken to manage the
// usual 4096 texels a side.
void LargestTexture(IDirect3DDevice7* device, DWORD* width, DWORD* height) {
    D3DDEVICEDESC7 caps{};
    if (FAILED(device->GetCaps(&caps)) || caps.dwMaxTextureWidth == 0 ||
        caps.dwMaxTextureHeight == 0) {
        caps.dwMaxTextureWidth = caps.dwMaxTextureHeight = 4096;
    }
    *width = caps.dwMaxTextureWidth;
    *height = caps.dwMaxTextureHeight;
}

// Creates a texture of the image's (adjusted) size and fills it; slot receives it.
// A texture larger than the device takes is refused before anything is made.
HRESULT CreateFilledTexture(IDirect3DDevice7* device, IDirectDraw7* directDraw,
                            DDSURFACEDESC2* desc, Image* image, DWORD flags, const char* path,
                            IDirectDrawSurface7** slot) {
    TextureSize(static_cast<uint32_t>(image->width), static_cast<uint32_t>(image->height), flags,
                &desc->dwWidth, &desc->dwHeight);
    DWORD maxWidth = 0, maxHeight = 0;
    LargestTexture(device, &maxWidth, &maxHeight);
    if (desc->dwWidth > maxWidth || desc->dwHeight > maxHeight) {
        Report(FileSubject(path),
               "a %d x %d picture needs a %u x %u texture, larger than the device's %u x %u",
               image->width, image->height, desc->dwWidth, desc->dwHeight, maxWidth, maxHeight);
        return E_FAIL;
    }
    TextureCaps(flags, &desc->ddsCaps);
    IDirectDrawSurface7* surface = nullptr;
    if (FAILED(directDraw->CreateSurface(desc, &surface, nullptr)) || surface == nullptr)
        return E_FAIL;
    if (FAILED(FillSurfaceFromImage(image, surface))) {
        surface->Release();
        return E_FAIL;
    }
    *slot = surface;
    return S_OK;
}

bool gRegisteredAtExit = false;

}  // namespace

HRESULT LoadTexture(const char* path, IDirect3DDevice7* device, DWORD flags) {
    if (path == nullptr)
        return E_FAIL;
    const size_t length = std::strlen(path);
    if (length >= kTextureNameSize) {
        Report(FileSubject(path), "path of %zu characters refused (at most %d)", length,
               kTextureNameSize - 1);
        return E_FAIL;
    }
    if (FindTexture(path) != nullptr)
        return S_OK;
    auto* node = new TextureNode;
    if (FAILED(LoadTextureSurface(path, &node->surface, device, flags, 0))) {
        delete node;
        return E_FAIL;
    }
    std::memcpy(node->name, path, length + 1);
    node->next = gTextureRegistry.head;
    gTextureRegistry.head = node;
    // Registered with the first texture rather than at start-up, so that it runs
    // before the exit-time destruction of anything the platform set up before it.
    if (!gRegisteredAtExit) {
        gRegisteredAtExit = true;
        std::atexit(ReleaseTextures);
    }
    return S_OK;
}

IDirectDrawSurface7* FindTexture(const char* path) {
    if (path == nullptr)
        return nullptr;
    for (TextureNode* node = gTextureRegistry.head; node != nullptr; node = node->next)
        if (std::strcmp(node->name, path) == 0)
            return node->surface;
    return nullptr;
}

HRESULT LoadTextureSurface(const char* path, IDirectDrawSurface7** surfaceSlot,
                           IDirect3DDevice7* device, DWORD flags, int32_t kind) {
    if (path == nullptr || surfaceSlot == nullptr)
        return E_FAIL;
    Held<IDirectDraw7> directDraw(GetDirectDraw(device));
    if (directDraw.object == nullptr)
        return E_FAIL;
    Image image;
    if (FAILED(ReadImageByExtension(path, &image))) {
        FreeImage(&image);
        return E_FAIL;
    }
    DDSURFACEDESC2 desc;
    InitSurfaceDesc(&desc);
    const int32_t wanted = (flags & TEX_FORMAT_KIND) ? kind : kFormatArgb8888;
    HRESULT result = E_FAIL;
    if (FindFormat(device, wanted, &desc)) {
        // The source colour key stays 0 to 0: black.
        desc.dwFlags = kTextureDescFlags;
        result =
            CreateFilledTexture(device, directDraw.object, &desc, &image, flags, path, surfaceSlot);
    } else {
        Report(FileSubject(path), "the device offers no texture format of kind %d", wanted);
    }
    FreeImage(&image);
    return result;
}

HRESULT LoadAlphaMap(const char* path, IDirectDrawSurface7** surfaceSlot, IDirect3DDevice7* device,
                     DWORD flags) {
    if (path == nullptr || surfaceSlot == nullptr)
        return E_FAIL;
    const bool alphaOnly = (flags & TEX_ALPHA_ONLY) != 0;
    if (alphaOnly != (*surfaceSlot == nullptr))
        return E_FAIL;
    AlphaImage map;
    if (FAILED(ReadBmpAlpha(path, &map))) {
        FreeImage(&map);
        return E_FAIL;
    }
    Held<IDirectDraw7> directDraw(GetDirectDraw(device));
    if (directDraw.object == nullptr) {
        FreeImage(&map);
        return E_FAIL;
    }

    if (alphaOnly) {
        DDSURFACEDESC2 desc;
        InitSurfaceDesc(&desc);
        HRESULT result = E_FAIL;
        Image words;
        if (FindFormat(device, kFormatArgb8888, &desc) && SUCCEEDED(ExpandAlpha(&map, &words))) {
            desc.dwFlags = kPlainDescFlags;
            result = CreateFilledTexture(device, directDraw.object, &desc, &words, flags, path,
                                         surfaceSlot);
        }
        FreeImage(&words);
        FreeImage(&map);
        return result;
    }

    IDirectDrawSurface7* texture = *surfaceSlot;
    DDSURFACEDESC2 desc;
    InitSurfaceDesc(&desc);
    if (FAILED(texture->GetSurfaceDesc(&desc)) || desc.ddpfPixelFormat.dwRGBBitCount != 32) {
        Report(FileSubject(path), "an alpha map needs a 32-bit texture");
        FreeImage(&map);
        return E_FAIL;
    }
    if (FAILED(ResampleAlpha(&map, static_cast<int32_t>(desc.dwWidth),
                             static_cast<int32_t>(desc.dwHeight)))) {
        FreeImage(&map);
        return E_FAIL;
    }
    DDSURFACEDESC2 locked;
    InitSurfaceDesc(&locked);
    // When the lock fails the texture stays as it was, and that is not an error.
    if (SUCCEEDED(texture->Lock(nullptr, &locked, DDLOCK_NOSYSLOCK, nullptr)) &&
        locked.lpSurface != nullptr) {
        auto* base = static_cast<uint8_t*>(locked.lpSurface);
        for (int32_t i = 0; i < map.height; ++i) {
            auto* row =
                reinterpret_cast<uint32_t*>(base + static_cast<ptrdiff_t>(i) * locked.lPitch);
            const uint8_t* values = map.values + static_cast<size_t>(i) * map.width;
            for (int32_t j = 0; j < map.width; ++j)
                row[j] = (row[j] & 0x00FFFFFFu) | static_cast<uint32_t>(values[j]) << 24;
        }
        texture->Unlock(nullptr);
    }
    FreeImage(&map);
    return S_OK;
}

void ReleaseTextures() {
    std::vector<TextureNode*> nodes;
    for (TextureNode* node = gTextureRegistry.head; node != nullptr; node = node->next)
        nodes.push_back(node);
    // Oldest first: the list holds the newest at its head.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        if ((*it)->surface != nullptr)
            (*it)->surface->Release();
        delete *it;
    }
    // Cleared so that an explicit call before exit leaves nothing for the exit-time one.
    gTextureRegistry.head = nullptr;
}

IDirectDraw7* GetDirectDraw(IDirect3DDevice7* device) {
    if (device == nullptr)
        return nullptr;
    IDirectDrawSurface7* target = nullptr;
    if (FAILED(device->GetRenderTarget(&target)) || target == nullptr)
        return nullptr;
    void* directDraw = nullptr;
    const HRESULT result = target->GetDDInterface(&directDraw);
    target->Release();
    return SUCCEEDED(result) ? static_cast<IDirectDraw7*>(directDraw) : nullptr;
}

void InitSurfaceDesc(DDSURFACEDESC2* desc) {
    std::memset(desc, 0, sizeof *desc);
    desc->dwSize = sizeof *desc;
    desc->ddpfPixelFormat.dwSize = sizeof desc->ddpfPixelFormat;
}

HRESULT FillSurfaceFromImage(Image* image, IDirectDrawSurface7* texture) {
    if (image == nullptr || image->pixels == nullptr || texture == nullptr)
        return E_FAIL;
    void* ddPointer = nullptr;
    if (FAILED(texture->GetDDInterface(&ddPointer)) || ddPointer == nullptr)
        return E_FAIL;
    Held<IDirectDraw7> directDraw(static_cast<IDirectDraw7*>(ddPointer));
    DDPIXELFORMAT format;
    std::memset(&format, 0, sizeof format);
    format.dwSize = sizeof format;
    if (FAILED(texture->GetPixelFormat(&format)))
        return E_FAIL;
    if (FAILED(ConvertToSurfaceFormat(image, &format)))
        return E_FAIL;

    DDSURFACEDESC2 desc;
    InitSurfaceDesc(&desc);
    desc.dwFlags = kPlainDescFlags;
    desc.dwWidth = static_cast<DWORD>(image->width);
    desc.dwHeight = static_cast<DWORD>(image->height);
    desc.ddpfPixelFormat = format;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    IDirectDrawSurface7* temporary = nullptr;
    if (FAILED(directDraw.object->CreateSurface(&desc, &temporary, nullptr)) ||
        temporary == nullptr)
        return E_FAIL;
    Held<IDirectDrawSurface7> held(temporary);

    DDSURFACEDESC2 locked;
    InitSurfaceDesc(&locked);
    if (FAILED(temporary->Lock(nullptr, &locked, DDLOCK_WRITEONLY, nullptr)) ||
        locked.lpSurface == nullptr)
        return E_FAIL;
    const size_t texelBytes = format.dwRGBBitCount == 32 ? 4 : 2;
    const size_t rowBytes = static_cast<size_t>(image->width) * texelBytes;
    const auto* source = reinterpret_cast<const uint8_t*>(image->pixels);
    auto* destination = static_cast<uint8_t*>(locked.lpSurface);
    for (int32_t row = 0; row < image->height; ++row)
        std::memcpy(destination + static_cast<ptrdiff_t>(row) * locked.lPitch,
                    source + static_cast<size_t>(row) * rowBytes, rowBytes);
    temporary->Unlock(nullptr);

    // The whole image stretched over the whole texture.
    if (FAILED(texture->Blt(nullptr, temporary, nullptr, 0, nullptr)))
        return E_FAIL;
    return S_OK;
}

HRESULT ConvertToSurfaceFormat(Image* image, const DDPIXELFORMAT* format) {
    if (format->dwRGBBitCount == 32)
        return S_OK;
    if (format->dwRGBBitCount != 16)
        return E_FAIL;
    const int colourBits = CountBits(format->dwRBitMask) + CountBits(format->dwGBitMask) +
                           CountBits(format->dwBBitMask);
    if (colourBits != 16 && colourBits != 15)
        return E_FAIL;
    // The 16-bit words are packed from the start of the same array: word i lands on
    // bytes 2i and 2i + 1, which only pixels already read occupied.
    const size_t count = static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
    auto* bytes = reinterpret_cast<uint8_t*>(image->pixels);
    for (size_t i = 0; i < count; ++i) {
        uint32_t pixel;
        std::memcpy(&pixel, bytes + 4 * i, sizeof pixel);
        const uint16_t word = colourBits == 16 ? Pack565(pixel) : Pack555(pixel);
        std::memcpy(bytes + 2 * i, &word, sizeof word);
    }
    return S_OK;
}

HRESULT ChooseTextureFormat(LPDDPIXELFORMAT format, LPVOID context) {
    auto* request = static_cast<FormatRequest*>(context);
    if (format == nullptr || request == nullptr)
        return D3DENUMRET_OK;
    if (format->dwFlags & kUnsupportedPixelFlags)
        return D3DENUMRET_OK;
    if (format->dwRGBBitCount < 16 || format->dwFourCC != 0)
        return D3DENUMRET_OK;
    const bool hasAlpha = (format->dwFlags & DDPF_ALPHAPIXELS) != 0;
    const bool wantsAlpha = request->kind == kFormatArgb8888 || request->kind == kFormatArgb1555;
    if (hasAlpha != wantsAlpha)
        return D3DENUMRET_OK;
    bool accepted = false;
    if (format->dwRGBBitCount == 32) {
        accepted = request->kind == kFormatArgb8888 || request->kind == kFormatXrgb8888;
    } else if (format->dwRGBBitCount == 16) {
        const int colourBits = CountBits(format->dwRBitMask) + CountBits(format->dwGBitMask) +
                               CountBits(format->dwBBitMask);
        if (colourBits == 16)
            accepted = request->kind == kFormatRgb565;
        else if (colourBits == 15)
            accepted = request->kind == kFormatArgb1555 || request->kind == kFormatXrgb1555;
    }
    if (!accepted)
        return D3DENUMRET_OK;
    request->found = 1;
    if (request->destination != nullptr)
        std::memcpy(request->destination, format, sizeof *format);
    return D3DENUMRET_CANCEL;
}

int CountBits(DWORD mask) {
    int count = 0;
    for (; mask != 0; mask >>= 1)
        count += static_cast<int>(mask & 1);
    return count;
}

uint16_t Pack565(uint32_t p) {
    return static_cast<uint16_t>(((p >> 19) & 31) << 11 | ((p >> 10) & 63) << 5 | ((p >> 3) & 31));
}

uint16_t Pack555(uint32_t p) {
    return static_cast<uint16_t>(((p >> 19) & 31) << 10 | ((p >> 11) & 31) << 5 | ((p >> 3) & 31));
}

HRESULT ExpandAlpha(AlphaImage* map, Image* words) {
    const size_t count = static_cast<size_t>(map->width) * static_cast<size_t>(map->height);
    auto* expanded = static_cast<uint32_t*>(std::malloc(count * sizeof(uint32_t)));
    if (expanded == nullptr || map->values == nullptr) {
        std::free(expanded);
        return E_FAIL;
    }
    for (size_t i = 0; i < count; ++i)
        expanded[i] = static_cast<uint32_t>(map->values[i]) << 24;
    words->pixels = expanded;
    words->width = map->width;
    words->height = map->height;
    FreeImage(map);
    return S_OK;
}

HRESULT ResampleAlpha(AlphaImage* map, int32_t width, int32_t height) {
    if (map->width == width && map->height == height)
        return S_OK;
    if (width <= 0 || height <= 0 || map->values == nullptr || map->width <= 0 || map->height <= 0)
        return E_FAIL;
    auto* resampled = static_cast<uint8_t*>(
        std::malloc(static_cast<size_t>(width) * static_cast<size_t>(height)));
    if (resampled == nullptr)
        return E_FAIL;
    const float stepX = static_cast<float>(map->width) / static_cast<float>(width);
    const float stepY = static_cast<float>(map->height) / static_cast<float>(height);
    float fy = 0.0f;
    for (int32_t i = 0; i < height; ++i) {
        // Rounding in the running sums must not step past the last row or column.
        int32_t sourceRow = static_cast<int32_t>(fy);
        if (sourceRow >= map->height)
            sourceRow = map->height - 1;
        float fx = 0.0f;
        for (int32_t j = 0; j < width; ++j) {
            int32_t sourceColumn = static_cast<int32_t>(fx);
            if (sourceColumn >= map->width)
                sourceColumn = map->width - 1;
            resampled[static_cast<size_t>(i) * width + j] =
                map->values[static_cast<size_t>(sourceRow) * map->width + sourceColumn];
            fx += stepX;
        }
        fy += stepY;
    }
    std::free(map->values);
    map->values = resampled;
    map->width = width;
    map->height = height;
    return S_OK;
}
