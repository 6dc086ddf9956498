/*
 * Passes a decoded picture through the page module's enhancer and saves what comes back as a new
 * JPEG. EnhancePictureFile runs the steps in order, and EnhancedPicture does the work on the
 * pixels. A null image or an empty path stops the run and becomes the result that the caller sees.
 */
#include "page/PageEnhancer.h"

#include "page/NewPicture.h"
#include "page/PageModule.h"
#include "page/PaperSize.h"

#include "jpeg/JfifDensity.h"

#include "library/PictureReader.h"

namespace page {

namespace {

const QString kEnhancedSuffix = QStringLiteral("-增强");

}  // namespace

QImage EnhancedPicture(const QImage& picture)
{
    const EnhanceDocumentEntry enhance = PageModule().enhanceDocument;
    if (!enhance || picture.isNull())
        return QImage();
    const QImage source = picture.convertToFormat(QImage::Format_RGB888);
    // A new image takes over no density from the source, so EnhancePictureFile sets it afterwards,
    // before the file is written.
    QImage target(source.size(), QImage::Format_RGB888);
    if (source.isNull() || target.isNull())
        return QImage();
    const int done = enhance(source.constBits(), source.width(), source.height(), int(source.bytesPerLine()),
                             target.bits(), int(target.bytesPerLine()));
    // The target has three bytes a pixel even when the answer is grey; here it comes down to one.
    // An answer that is neither grey nor colour gives a null image.
    if (done == kScannerEnhancedGrey)
        return target.convertToFormat(QImage::Format_Grayscale8);
    return done == kScannerEnhancedColour ? target : QImage();
}

QString EnhancedPictureName(const QString& picture)
{
    return NewPictureName(picture, kEnhancedSuffix);
}

EnhanceOutcome EnhancePictureFile(const QString& picture)
{
    const CPictureReader reader(picture);
    const QImage image = reader.Read();
    if (image.isNull())
        return {EEnhanceResult::NoPicture, {}};
    QImage enhanced = EnhancedPicture(image);
    if (enhanced.isNull())
        return {EEnhanceResult::NotWritten, {}};
    // The same page at the same size: a straightened A4 sheet stays A4 in a PDF.
    if (reader.Format() == EPictureFormat::Jpeg)
        if (const std::optional<QSizeF> dotsPerInch = jpegwriter::JfifDotsPerInch(reader.Bytes()))
            SetDotsPerInch(enhanced, *dotsPerInch);
    const QString path = WriteNewJpeg(EnhancedPictureName(picture), enhanced, kEnhancedQuality);
    if (path.isEmpty())
        return {EEnhanceResult::NotWritten, {}};
    return {EEnhanceResult::Written, path};
}

}  // namespace page
