#pragma once
// A picture of a document made to look scanned ("文档增强"): the paper even and white, the
// lamp's fall-off and a hand's shadow gone, the ink dark, colour marks in their own hue;
// a grey picture stays grey.

#include <QImage>
#include <QString>

namespace page {

// The scanned look of `picture`: RGB888, or Grayscale8 when the picture has no colour of
// its own; null when the page module can't be loaded or the work could not be done.
QImage EnhancedPicture(const QImage& picture);

// The JPEG quality of an enhanced picture's file.
inline constexpr int kEnhancedQuality = 95;

enum class EEnhanceResult { Written, NoPicture, NotWritten };

struct EnhanceOutcome {
    EEnhanceResult result = EEnhanceResult::NoPicture;
    QString path;  // the new file, when Written
};

// The name of the enhanced picture's file beside `picture`: its name with "-增强" before
// the ending, always ending in ".jpg".
QString EnhancedPictureName(const QString& picture);

// Reads `picture` and writes its scanned look as a new JPEG beside it
// (EnhancedPictureName, or the first free "-2", "-3" … of it), with the density of the
// picture's JFIF header when it gives one in inches or centimetres. The picture itself is
// never written; nothing is left behind unless the whole new file was written.
EnhanceOutcome EnhancePictureFile(const QString& picture);

}  // namespace page
