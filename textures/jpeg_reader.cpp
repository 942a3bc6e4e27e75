// JPEG through libjpeg's decompression interface (the 6b API of libjpeg-turbo).
//
// The library reports errors by calling error_exit, whose standard form ends the
// program. Ours prints the library's message once, with the file name, and jumps
// back so the reader returns E_FAIL. Warnings are what a stock libjpeg reads past
// (bytes before a marker, an unknown JFIF revision, a missing end marker after a
// complete scan): they are said once as warnings and the picture is kept. The one
// warning that means pixels are missing, entropy data that ends before the last
// scanline (which the library would paper over with grey), refuses the picture.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

// jpeglib.h uses size_t and FILE without including their headers.
#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>
#include <string>
#include <vector>

#include "platform/report.h"
#include "textures/image.h"
#include "textures/reader_support.h"

using namespace textures_detail;

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    const char* name;
    // Said only once the picture is kept: a refused one says only why.
    std::vector<std::string>* warnings;
};

[[noreturn]] void ReportAndJump(j_common_ptr cinfo) {
    auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    Refuse(manager->name, "JPEG: %s", text);
    std::longjmp(manager->jump, 1);
}

// msg_level -1 is a warning; higher levels are trace output.
void OnMessage(j_common_ptr cinfo, int msgLevel) {
    if (msgLevel >= 0)
        return;
    auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (cinfo->err->msg_code == JWRN_HIT_MARKER) {
        Refuse(manager->name, "JPEG: the data ends before the last scanline");
        std::longjmp(manager->jump, 1);
    }
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    manager->warnings->push_back(text);
}

// Everything the decoding function changes lives here, outside the frame that
// calls setjmp, so its values are well defined after the jump back.
struct JpegJob {
    jpeg_decompress_struct cinfo;
    ErrorManager errors;
    uint8_t* row = nullptr;
    Image* image = nullptr;
    int64_t maxPixels = kMaxImagePixels;
    std::vector<std::string> warnings;
};

HRESULT StoreScanlines(JpegJob* job) {
    jpeg_decompress_struct* cinfo = &job->cinfo;
    Image* image = job->image;
    const size_t width = cinfo->output_width;
    while (cinfo->output_scanline < cinfo->output_height) {
        uint32_t* out = image->pixels + width * cinfo->output_scanline;
        JSAMPROW rows[1] = {job->row};
        if (jpeg_read_scanlines(cinfo, rows, 1) != 1)
            return Refuse(job->errors.name, "JPEG: no scanline delivered");
        for (size_t x = 0; x < width; ++x) {
            const uint8_t* p = job->row + 3 * x;
            out[x] = static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
        }
    }
    return S_OK;
}

HRESULT RunDecoder(JpegJob* job, const uint8_t* data, size_t size) {
    jpeg_decompress_struct* cinfo = &job->cinfo;
    const char* name = job->errors.name;
    if (setjmp(job->errors.jump))
        return E_FAIL;
    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, const_cast<unsigned char*>(data), static_cast<unsigned long>(size));
    jpeg_read_header(cinfo, TRUE);
    if (!SizeAcceptable(cinfo->image_width, cinfo->image_height, job->maxPixels))
        return Refuse(name, "size %u x %u refused", cinfo->image_width, cinfo->image_height);
    jpeg_calc_output_dimensions(cinfo);
    if (cinfo->output_components != 3)
        return Refuse(name, "JPEG with %d output components refused (only colour)",
                      cinfo->output_components);
    jpeg_start_decompress(cinfo);
    Image* image = job->image;
    image->pixels = AllocatePixels(cinfo->output_width, cinfo->output_height);
    if (image->pixels == nullptr)
        return Refuse(name, "out of memory for %u x %u pixels", cinfo->output_width,
                      cinfo->output_height);
    image->width = static_cast<int32_t>(cinfo->output_width);
    image->height = static_cast<int32_t>(cinfo->output_height);
    job->row = static_cast<uint8_t*>(std::malloc(size_t{3} * cinfo->output_width));
    if (job->row == nullptr)
        return Refuse(name, "out of memory for a row");
    if (FAILED(StoreScanlines(job)))
        return E_FAIL;
    jpeg_finish_decompress(cinfo);
    return S_OK;
}

}  // namespace

HRESULT DecodeJpeg(const uint8_t* data, size_t size, const char* name, Image* image,
                   int64_t maxPixels) {
    JpegJob job;
    job.image = image;
    job.maxPixels = maxPixels;
    job.errors.name = name;
    job.errors.warnings = &job.warnings;
    job.cinfo.err = jpeg_std_error(&job.errors.pub);
    job.errors.pub.error_exit = ReportAndJump;
    job.errors.pub.emit_message = OnMessage;
    const HRESULT result = RunDecoder(&job, data, size);
    // Safe in every state the decoder can be left in, also after a jump.
    jpeg_destroy_decompress(&job.cinfo);
    std::free(job.row);
    if (SUCCEEDED(result))
        for (const std::string& warning : job.warnings)
            platform::ReportWarning(name, "JPEG: %s", warning.c_str());
    return result;
}

HRESULT ReadJpeg(const char* path, Image* image) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, &bytes))
        return E_FAIL;
    return DecodeJpeg(bytes.data(), bytes.size(), platform::FileSubject(path).c_str(), image);
}
