#pragma once
// The black-and-white image that the recognition program reads.

#include <QSize>
#include <QString>

class CPictureReader;

enum class RecognitionImageResult {
    Written,
    PictureUnreadable,  // the picture reader refused the file, or it could not be decoded
    NotWritten,         // the image could not be written
};

// What decoding the reader's picture as grey holds at once, at most: the JPEG decoder's
// store of coefficients where it keeps one, and the grey pixels; for other kinds a decoded
// pixel of the widest kind, as their decoders may hold one row of the whole.
qint64 RecognitionDecodeBytes(const CPictureReader& reader);

// Any thread. Reads `picture` through the picture reader (a regular file within its size
// and scan limits), decodes its bytes in memory as an 8-bit grey image when that stays
// within the decode budget, makes its ink black and its paper white against the paper's
// level around every pixel (ocr/imagemodule/BlackWhiteImage.h), and writes it to
// `tempImage`, whose extension decides the format. Whatever lay at `tempImage` before is
// removed first, and an image that can't be written whole is removed at once, so an
// earlier run's image or a cut-short one is never read.
// `pictureSize`, when given, receives the picture's size in pixels once it was read.
RecognitionImageResult MakeRecognitionImage(const QString& picture, const QString& tempImage,
                                            QSize* pictureSize = nullptr);
