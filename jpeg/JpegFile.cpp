#include "jpeg/JpegFile.h"

#include "jpeg/ByteBuffer.h"
#include "jpeg/Compression.h"
#include "jpeg/ErrorManager.h"
#include "jpeg/RedBlueSwap.h"
#include "platform/ModalBoxes.h"

#include <QFile>

#include <cstring>
#include <memory>

using jpegwriter::AllocateRows;
using jpegwriter::ByteBuffer;

namespace {

constexpr int kBytesPerPixel = 3;

const char kNoError[] = "No Error";
const char kMemoryError[] = "Memory error";
const char kCantOpenFormat[] = "JpegFile :\nCan't open %1\n";
const char kFatalErrorCaption[] = "JPEG Fatal Error";
const char kLibraryMessageCaption[] = "JPEG Error";

// Rows of a bitmap start on 32-bit boundaries: width × 24 bits rounded up to whole 32-bit
// words. Kept in 32-bit unsigned arithmetic, as the frame's producer computes it; a width so
// large that this wraps gives a stride shorter than a row, which PackRows refuses.
quint32 PaddedStride(quint32 width)
{
    return ((width * 24u + 31u) >> 5) << 2;
}

// Luminance of packed red-green-blue rows: (0.587 × g + 0.299 × r) + 0.114 × b, summed in
// that order in double precision and truncated, not rounded, so that stills keep the grey
// levels they have always had.
ByteBuffer GreyRows(const unsigned char* rows, quint32 width, quint32 height)
{
    ByteBuffer grey = AllocateRows(width, height);
    if (!grey)
        return nullptr;
    const std::size_t pixels = std::size_t(width) * height;
    for (std::size_t i = 0; i < pixels; ++i) {
        const unsigned char* pixel = rows + i * kBytesPerPixel;
        const double luminance = (0.587 * pixel[1] + 0.299 * pixel[0]) + 0.114 * pixel[2];
        grey[i] = static_cast<unsigned char>(luminance);
    }
    return grey;
}

// The library's text for its current message, as it formats it itself.
QString LibraryText(j_common_ptr library)
{
    char text[JMSG_LENGTH_MAX];
    (*library->err->format_message)(library, text);
    return QString::fromLocal8Bit(text);
}

// All Qt objects of a box live and die inside this call, before any jump.
void ShowLibraryBox(j_common_ptr library, const char* caption, platform::MessageBoxIcon icon)
{
    platform::MessageBoxForActiveWindow(LibraryText(library), QString::fromLatin1(caption),
                                        platform::MessageBoxButtons::Ok, icon);
}

struct PackedCopyDeleter {
    void operator()(unsigned char* copy) const { JpegFile::FreeBuffer(copy); }
};
using PackedCopy = std::unique_ptr<unsigned char, PackedCopyDeleter>;

}  // namespace

JpegFile::JpegFile() : m_strLastError(QString::fromLatin1(kNoError)) {}

JpegFile::~JpegFile() = default;

int JpegFile::WriteFrame(const QString& path, const unsigned char* frame, int colour, int quality,
                         quint32 width, quint32 height)
{
    const PackedCopy copy(PackRows(frame, width, PaddedStride(width), height));
    // Without a copy both passes do nothing and WriteRgbRows refuses the missing rows.
    FlipRows(copy.get(), width * kBytesPerPixel, height);
    SwapRedBlue(copy.get(), width, height);
    return WriteRgbRows(path, copy.get(), width, height, colour, quality);
}

int JpegFile::WriteRgbRows(const QString& path, const unsigned char* rows, quint32 width, quint32 height,
                           int colour, int quality)
{
    m_bFailureShown = false;
    if (!rows || width == 0 || height == 0)
        return 0;

    jpegwriter::Scanlines image{rows, width, height, kBytesPerPixel, JCS_RGB, quality};
    ByteBuffer grey;
    if (!colour) {
        grey = GreyRows(rows, width, height);
        if (!grey) {
            m_strLastError = QString::fromLatin1(kMemoryError);
            return 0;
        }
        image.first = grey.get();
        image.components = 1;
        image.colourSpace = JCS_GRAYSCALE;
    }

    const QByteArray fileName = QFile::encodeName(path);
    jpegwriter::ErrorManager errors(&FatalErrorExit, &ShowLibraryMessage);
    jpegwriter::CompressionOwner owner;
    switch (jpegwriter::Compress(owner, errors, fileName.constData(), image)) {
        case jpegwriter::CompressResult::Written:
            return 1;
        case jpegwriter::CompressResult::CantOpen:
            m_strLastError = QString::fromLatin1(kCantOpenFormat).arg(path);
            return 0;
        case jpegwriter::CompressResult::Failed:
            m_bFailureShown = true;  // every fatal error shows its box before the jump
            break;
    }
    return 0;
}

unsigned char* JpegFile::PackRows(const unsigned char* source, quint32 width, quint32 stride, quint32 height)
{
    const std::size_t rowBytes = std::size_t(width) * kBytesPerPixel;
    if (!source || stride < rowBytes)
        return nullptr;
    ByteBuffer copy = AllocateRows(rowBytes, height);
    if (!copy)
        return nullptr;
    if (stride == rowBytes) {  // no padding (any width that is a multiple of 4): one block
        std::memcpy(copy.get(), source, rowBytes * height);
        return copy.release();
    }
    for (std::size_t row = 0; row < height; ++row)
        std::memcpy(copy.get() + row * rowBytes, source + row * stride, rowBytes);
    return copy.release();
}

int JpegFile::FlipRows(unsigned char* buffer, quint32 rowBytes, quint32 height)
{
    if (!buffer)
        return 0;
    const ByteBuffer upper = AllocateRows(rowBytes, 1);
    const ByteBuffer lower = AllocateRows(rowBytes, 1);
    if (!upper || !lower)
        return 0;
    // The middle row of an odd height is exchanged with itself.
    const std::size_t pairs = (std::size_t(height) + 1) / 2;
    for (std::size_t i = 0; i < pairs; ++i) {
        unsigned char* top = buffer + i * rowBytes;
        unsigned char* bottom = buffer + (height - 1 - i) * std::size_t(rowBytes);
        std::memcpy(upper.get(), top, rowBytes);
        std::memcpy(lower.get(), bottom, rowBytes);
        std::memcpy(top, lower.get(), rowBytes);
        std::memcpy(bottom, upper.get(), rowBytes);
    }
    return 1;
}

int JpegFile::SwapRedBlue(unsigned char* buffer, quint32 width, quint32 height)
{
    if (!buffer)
        return 0;
    jpegwriter::SwapFirstAndThirdBytes(buffer, std::size_t(width) * height);
    return 1;
}

void JpegFile::FreeBuffer(unsigned char* buffer)
{
    std::free(buffer);
}

void JpegFile::FatalErrorExit(jpeg_common_struct* library)
{
    ShowLibraryBox(library, kFatalErrorCaption, platform::MessageBoxIcon::Stop);
    // The box's objects are gone: the jump back into the running write skips no destructor.
    std::longjmp(jpegwriter::ErrorManager::Of(library).jump, 1);
}

void JpegFile::ShowLibraryMessage(jpeg_common_struct* library)
{
    ShowLibraryBox(library, kLibraryMessageCaption, platform::MessageBoxIcon::None);
}
