#include "jpeg/Compression.h"

namespace jpegwriter {

CompressionOwner::~CompressionOwner()
{
    // Releases the library's memory only; it raises no error, so it is safe after the
    // jump context of the write has gone.
    jpeg_destroy_compress(&object);
    CloseFile();
}

void CompressionOwner::CloseFile()
{
    if (file) {
        std::fclose(file);
        file = nullptr;
    }
}

namespace {

void Describe(jpeg_compress_struct& object, const Scanlines& image)
{
    object.image_width = image.width;
    object.image_height = image.height;
    object.input_components = image.components;
    object.in_color_space = image.colourSpace;
}

}  // namespace

// A fatal error inside any library call below makes FatalErrorExit longjmp back to the
// setjmp here. A longjmp skips destructors, so nothing in this frame may need one: its
// locals are references, pointers and plain numbers, and every owner (the compression
// object, the file, the buffers) lives in the caller, whose destructors run as usual when
// this function returns Failed. After the jump the library is not called again except for
// jpeg_destroy_compress in the owner's destructor, the one call it allows after an error.
CompressResult Compress(CompressionOwner& owner, ErrorManager& errors, const char* fileName,
                        const Scanlines& image)
{
    jpeg_compress_struct& object = owner.object;
    object.err = &errors.library;
    if (setjmp(errors.jump))
        return CompressResult::Failed;

    jpeg_create_compress(&object);
    owner.file = std::fopen(fileName, "wb");
    if (!owner.file)
        return CompressResult::CantOpen;
    jpeg_stdio_dest(&object, owner.file);

    Describe(object, image);
    // Only the quality changes from the defaults: baseline JFIF, YCbCr 2 × 2 / 1 × 1 / 1 × 1,
    // standard Huffman tables, integer DCT, no restart markers. The library clamps the
    // quality to 1..100.
    jpeg_set_defaults(&object);
    jpeg_set_quality(&object, image.quality, TRUE);
    jpeg_start_compress(&object, TRUE);

    const std::size_t rowBytes = std::size_t(image.width) * std::size_t(image.components);
    while (object.next_scanline < object.image_height) {
        // The library only reads the rows it is handed; its interface is not const-correct.
        JSAMPROW row = const_cast<JSAMPROW>(image.first + object.next_scanline * rowBytes);
        jpeg_write_scanlines(&object, &row, 1);
    }
    jpeg_finish_compress(&object);
    owner.CloseFile();
    return CompressResult::Written;
}

}  // namespace jpegwriter
