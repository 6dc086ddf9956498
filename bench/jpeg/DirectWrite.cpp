/*
 * Compresses packed red-green-blue rows into a JPEG file with libjpeg, handing over one row at a
 * time straight from the caller's buffer.
 */
#include "DirectWrite.h"

#include <cstdio>

#include <jpeglib.h>

bool WriteRgbDirectly(const char* fileName, const unsigned char* rgbRows, quint32 width, quint32 height,
                      int quality)
{
    std::FILE* file = std::fopen(fileName, "wb");
    if (!file)
        return false;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const std::size_t rowBytes = std::size_t(width) * 3;
    // jpeg_write_scanlines advances next_scanline, so the loop needs no counter of its own.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgbRows + info.next_scanline * rowBytes);
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Writes out the last compressed bytes, so it has to come before fclose.
    jpeg_finish_compress(&info);
    std::fclose(file);
    jpeg_destroy_compress(&info);
    return true;
}
