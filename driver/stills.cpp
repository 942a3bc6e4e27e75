#include "driver/stills.h"

#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "driver/output_file.h"

namespace {

int ShiftOf(DWORD mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Where libpng's bytes go, and what went wrong on the way.
struct PngSink {
    OutputFile* file;
    const char* libpngError;
};

void WriteBytes(png_structp png, png_bytep data, size_t size) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    if (!sink->file->Write(data, size))
        png_error(png, "write failed");
}

void FlushNothing(png_structp) {}

// libpng's own messages would be lines of their own beside ours; the reason
// is said once by the caller instead.
void KeepError(png_structp png, png_const_charp message) {
    auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
    sink->libpngError = message;
    png_longjmp(png, 1);
}

void DropWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp; nothing with a destructor lives in here.
bool WriteRows(PngSink* sink, png_bytep* rows, uint32_t width, uint32_t height) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, KeepError, DropWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, sink, WriteBytes, FlushNothing);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool ReadFrameRgb(IDirectDrawSurface7* surface, std::vector<uint8_t>* rgb, uint32_t* width,
                  uint32_t* height, std::string* error) {
    if (!surface) {
        *error = "no back buffer";
        return false;
    }
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    HRESULT hr = surface->Lock(nullptr, &desc, DDLOCK_READONLY | DDLOCK_WAIT, nullptr);
    if (FAILED(hr)) {
        *error = "the back buffer cannot be locked";
        return false;
    }
    const DDPIXELFORMAT& pf = desc.ddpfPixelFormat;
    if (!desc.lpSurface || pf.dwRGBBitCount != 32 || desc.dwWidth == 0 || desc.dwHeight == 0 ||
        desc.lPitch < static_cast<LONG>(desc.dwWidth * 4)) {
        surface->Unlock(nullptr);
        *error = "the back buffer is not a 32-bit surface";
        return false;
    }
    // Masks of zero mean the platform's usual X8R8G8B8.
    DWORD rMask = pf.dwRBitMask ? pf.dwRBitMask : 0x00FF0000u;
    DWORD gMask = pf.dwGBitMask ? pf.dwGBitMask : 0x0000FF00u;
    DWORD bMask = pf.dwBBitMask ? pf.dwBBitMask : 0x000000FFu;
    int rShift = ShiftOf(rMask), gShift = ShiftOf(gMask), bShift = ShiftOf(bMask);
    *width = desc.dwWidth;
    *height = desc.dwHeight;
    rgb->resize(size_t(desc.dwWidth) * desc.dwHeight * 3);
    const auto* base = static_cast<const uint8_t*>(desc.lpSurface);
    uint8_t* out = rgb->data();
    for (DWORD y = 0; y < desc.dwHeight; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(base + size_t(y) * desc.lPitch);
        for (DWORD x = 0; x < desc.dwWidth; ++x) {
            uint32_t p = row[x];
            *out++ = static_cast<uint8_t>((p & rMask) >> rShift);
            *out++ = static_cast<uint8_t>((p & gMask) >> gShift);
            *out++ = static_cast<uint8_t>((p & bMask) >> bShift);
        }
    }
    surface->Unlock(nullptr);
    return true;
}

bool WritePngRgb(const std::string& path, const std::vector<uint8_t>& rgb, uint32_t width,
                 uint32_t height, std::string* error) {
    if (width == 0 || height == 0 || rgb.size() != size_t(width) * height * 3) {
        *error = "no picture to write";
        return false;
    }
    std::vector<png_bytep> rows(height);
    for (uint32_t y = 0; y < height; ++y)
        rows[y] = const_cast<png_bytep>(rgb.data() + size_t(y) * width * 3);
    OutputFile file;
    if (!file.Create(path, "stills run", error))
        return false;
    PngSink sink{&file, nullptr};
    // After a failed write Commit gives its reason and removes the file;
    // libpng's own word is the reason only when no write failed.
    if (!WriteRows(&sink, rows.data(), width, height) && !file.WriteFailed()) {
        *error = std::string("libpng: ") + (sink.libpngError ? sink.libpngError : "failed");
        file.Discard();
        return false;
    }
    return file.Commit(error);
}

std::string StillPath(const std::string& folder, uint32_t ms) {
    // Nine digits hold every show time, so names sort in time order.
    char name[32];
    std::snprintf(name, sizeof name, "frame_%09u.png", ms);
    return (std::filesystem::path(folder) / name).string();
}

bool PrepareStillsFolder(const std::string& folder, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) {
        *error = "cannot be made as the folder for the stills" +
                 (ec ? " (" + ec.message() + ")" : std::string());
        return false;
    }
    if (std::string why = ProbeFolder(folder); !why.empty()) {
        *error = "cannot take the stills: " + why;
        return false;
    }
    return true;
}

bool CheckStillNames(const std::string& folder, const std::vector<uint32_t>& timesMs,
                     std::string* path, std::string* error) {
    for (uint32_t ms : timesMs) {
        *path = StillPath(folder, ms);
        *error = FinalNameProblem(*path);
        struct stat st {};
        if (error->empty() && lstat((*path + ".part").c_str(), &st) == 0)
            *error = "another stills run is writing it (" + *path + ".part exists)";
        if (!error->empty())
            return false;
    }
    return true;
}
