#pragma once
// One pass of libjpeg's compression interface over finished scanlines, with the library's
// fatal errors contained: they end the pass, never the process.

#include "jpeg/ErrorManager.h"

#include <QtGlobal>

namespace jpegwriter {

// The scanlines to write: `height` rows of `width` × `components` bytes, top row first.
struct Scanlines {
    const unsigned char* first = nullptr;
    quint32 width = 0;
    quint32 height = 0;
    int components = 3;
    J_COLOR_SPACE colourSpace = JCS_RGB;
    int quality = 75;
};

// Owns the compression object and the output file of one write and releases both however
// the write ends. The object starts zeroed, which jpeg_destroy_compress accepts even when
// creation never ran or failed half-way.
class CompressionOwner {
public:
    CompressionOwner() = default;
    CompressionOwner(const CompressionOwner&) = delete;
    CompressionOwner& operator=(const CompressionOwner&) = delete;
    ~CompressionOwner();

    void CloseFile();

    jpeg_compress_struct object{};
    std::FILE* file = nullptr;
};

enum class CompressResult { Written, CantOpen, Failed };

// Creates the compression object in `owner`, opens `fileName` ("wb") and writes `image`
// one row per jpeg_write_scanlines call; the file is closed when Written. `errors` must have
// been constructed with JpegFile's routines; a fatal error returns Failed.
CompressResult Compress(CompressionOwner& owner, ErrorManager& errors, const char* fileName,
                        const Scanlines& image);

}  // namespace jpegwriter
