#pragma once
// The density a JPEG file's JFIF header gives, for the pictures made from it.

#include <QByteArray>
#include <QSizeF>

#include <optional>

namespace jpegwriter {

// Dots per inch across and down, when the file starts with a JFIF header whose units are
// inches or centimetres and whose densities are not zero; nothing for a header that only
// gives the pixels' aspect ratio, or none.
std::optional<QSizeF> JfifDotsPerInch(const QByteArray& jpeg);

}  // namespace jpegwriter
