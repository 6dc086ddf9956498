#include "library/PictureTurn.h"

#include "library/JpegDecoder.h"
#include "library/PictureFile.h"
#include "library/PictureReader.h"
#include "library/PictureSave.h"

#include <algorithm>

#include <turbojpeg.h>

namespace {

// A TurboJPEG transform handle, destroyed however the turn ends.
class CTransformHandle {
public:
    CTransformHandle() : m_handle(tjInitTransform()) {}
    ~CTransformHandle()
    {
        if (m_handle)
            tjDestroy(m_handle);
    }
    CTransformHandle(const CTransformHandle&) = delete;
    CTransformHandle& operator=(const CTransformHandle&) = delete;
    tjhandle Get() const { return m_handle; }

private:
    tjhandle m_handle;
};

// The output buffer TurboJPEG allocates for a transform.
struct TurboBuffer {
    ~TurboBuffer() { tjFree(bytes); }
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
};

EPictureTransform AsTransform(EQuarterTurn turn)
{
    return turn == EQuarterTurn::Clockwise ? EPictureTransform::Clockwise
                                           : EPictureTransform::CounterClockwise;
}

// The stored pixels are turned so that, shown upright without an orientation, they are the
// picture as it was shown, turned: the orientation and the turn as one transform.
EPictureTransform StoredPixelsTurn(const CPictureReader& jpeg, EQuarterTurn turn)
{
    return Then(jpeg.Orientation(), AsTransform(turn));
}

bool IsPerfectFor(const CPictureReader& jpeg, EPictureTransform pixels)
{
    if (jpeg.Format() != EPictureFormat::Jpeg)
        return false;
    const std::optional<JpegLayout> layout = ReadJpegLayout(jpeg.Bytes());
    return layout && IsPerfectOnCoefficients(pixels, layout->size, layout->mcuSize);
}

// The JPEG's stored pixels transformed on their coefficients, perfectly, and its Exif
// orientation then upright; nothing when that can't be done within the turn's budget.
std::optional<QByteArray> TransformLosslessly(const CPictureReader& jpeg, EPictureTransform pixels)
{
    if (!IsPerfectFor(jpeg, pixels) || jpeg.CoefficientBytes() > TurnBudgetBytes(jpeg.Bytes().size()))
        return std::nullopt;
    const QByteArray& source = jpeg.Bytes();
    if (pixels == EPictureTransform::None)
        return WithUprightExifOrientation(source);
    const CTransformHandle handle;
    if (!handle.Get())
        return std::nullopt;
    tjtransform transform{};
    transform.op = int(pixels);
    transform.options = TJXOPT_PERFECT;
    TurboBuffer turned;
    if (tjTransform(handle.Get(), reinterpret_cast<const unsigned char*>(source.constData()),
                    static_cast<unsigned long>(source.size()), 1, &turned.bytes, &turned.size, &transform,
                    TJFLAG_LIMITSCANS) != 0)
        return std::nullopt;
    return WithUprightExifOrientation(
        QByteArray(reinterpret_cast<const char*>(turned.bytes), qsizetype(turned.size)));
}

}  // namespace

QImage TurnedImage(const QImage& image, EQuarterTurn turn)
{
    return TransformedImage(image, AsTransform(turn));
}

qint64 TurnBudgetBytes(qint64 fileBytes)
{
    const qint64 earned = fileBytes > kMaxTurnBudgetBytes / kTurnBudgetPerFileByte
                              ? kMaxTurnBudgetBytes
                              : fileBytes * kTurnBudgetPerFileByte;
    return std::clamp(earned, kDecodeBudgetBytes, kMaxTurnBudgetBytes);
}

bool CanTurnLosslessly(const CPictureReader& jpeg, EQuarterTurn turn)
{
    // A right turn brings the bottom row of MCUs to the left edge and a left turn the right
    // column to the top: that row or column must be whole, a partial one may only end up
    // at the right or bottom edge, as it lay before.
    return IsPerfectFor(jpeg, StoredPixelsTurn(jpeg, turn));
}

std::optional<QByteArray> TurnJpegLosslessly(const CPictureReader& jpeg, EQuarterTurn turn)
{
    return TransformLosslessly(jpeg, StoredPixelsTurn(jpeg, turn));
}

std::optional<QByteArray> UprightJpegLosslessly(const CPictureReader& jpeg)
{
    return TransformLosslessly(jpeg, jpeg.Orientation());
}

bool TurnPictureFile(const QString& path, EQuarterTurn turn)
{
    const CPictureReader reader(path);
    if (!reader.IsPicture())
        return false;
    // Turned losslessly or not at all: decoding and encoding again would lose, in silence,
    // what the perfect turn keeps (a photo past the turn's budget, say).
    if (CanTurnLosslessly(reader, turn)) {
        const std::optional<QByteArray> turned = TurnJpegLosslessly(reader, turn);
        return turned && ReplaceFileContent(path, *turned);
    }
    const QImage whole = reader.Read(QSize(), TurnBudgetBytes(reader.Bytes().size()));
    if (whole.isNull())
        return false;
    const QImage result = TurnedImage(whole, turn);
    return reader.Format() == EPictureFormat::Bmp ? SaveAsBmp(path, result) : SaveAsJpeg(path, result);
}
