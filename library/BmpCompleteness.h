#pragma once
// A BMP file cut short decodes without an error: the missing rows come out black. Its
// headers tell how many bytes of pixel data follow, so a file that holds fewer is as
// incomplete as a cut-short JPEG.

#include <QByteArray>

// False when the headers can't be read or promise more pixel data than the bytes hold.
bool IsCompleteBmp(const QByteArray& bytes);
