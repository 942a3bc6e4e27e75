#include "tools/writers/jpeg_codec.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace writers {
namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char text[JMSG_LENGTH_MAX];
};

[[noreturn]] void JumpOnError(j_common_ptr cinfo) {
    auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, manager->text);
    std::longjmp(manager->jump, 1);
}

// Warnings (corrupt-data notes while encoding our own samples) are not printed.
void IgnoreMessage(j_common_ptr) {}

void InstallErrorManager(ErrorManager* manager) {
    jpeg_std_error(&manager->pub);
    manager->pub.error_exit = JumpOnError;
    manager->pub.output_message = IgnoreMessage;
    manager->text[0] = '\0';
}

void DescribeImage(jpeg_compress_struct* cinfo, int width, int height, int components,
                   int quality) {
    cinfo->image_width = static_cast<JDIMENSION>(width);
    cinfo->image_height = static_cast<JDIMENSION>(height);
    cinfo->input_components = components;
    cinfo->in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(cinfo);
    cinfo->dct_method = JDCT_ISLOW;
    jpeg_set_quality(cinfo, quality, TRUE);
}

void WriteRows(jpeg_compress_struct* cinfo, const uint8_t* samples, int width, int components) {
    const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(components);
    while (cinfo->next_scanline < cinfo->image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples + stride * cinfo->next_scanline);
        jpeg_write_scanlines(cinfo, &row, 1);
    }
}

}  // namespace

bool CompressJpeg(const uint8_t* samples, int width, int height, int components, int quality,
                  std::vector<uint8_t>* out, std::string* message) {
    jpeg_compress_struct cinfo;
    ErrorManager manager;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    cinfo.err = &manager.pub;
    InstallErrorManager(&manager);
    if (setjmp(manager.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        message->assign(manager.text);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    DescribeImage(&cinfo, width, height, components, quality);
    jpeg_start_compress(&cinfo, TRUE);
    WriteRows(&cinfo, samples, width, components);
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    out->assign(buffer, buffer + size);
    std::free(buffer);
    return true;
}

namespace {

void ReadRows(jpeg_decompress_struct* cinfo, DecodedJpeg* out) {
    out->width = static_cast<int>(cinfo->output_width);
    out->height = static_cast<int>(cinfo->output_height);
    out->components = cinfo->output_components;
    const size_t stride = static_cast<size_t>(out->width) * static_cast<size_t>(out->components);
    out->samples.assign(stride * static_cast<size_t>(out->height), 0);
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = out->samples.data() + stride * cinfo->output_scanline;
        jpeg_read_scanlines(cinfo, &row, 1);
    }
}

}  // namespace

bool DecompressJpeg(const std::vector<uint8_t>& file, DecodedJpeg* out, std::string* message) {
    jpeg_decompress_struct cinfo;
    ErrorManager manager;
    cinfo.err = &manager.pub;
    InstallErrorManager(&manager);
    if (setjmp(manager.jump)) {
        jpeg_destroy_decompress(&cinfo);
        message->assign(manager.text);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    ReadRows(&cinfo, out);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

}  // namespace writers
