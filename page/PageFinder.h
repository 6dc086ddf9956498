#pragma once
// Finding the page that lies under the camera, in a frame or a picture.

#include <QPointF>

#include <array>
#include <optional>

namespace page {

// The four corners of a page in a picture, in the picture's pixels: top-left, top-right,
// bottom-right, bottom-left as the page lies in the picture.
using PageCorners = std::array<QPointF, 4>;

// Finds the page in a packed 8-bit BGR picture (`stride` bytes a row, top row first),
// or none. Thread-safe; callable from any thread (no GUI). Loads the page module on
// first use; answers none when the module can't be loaded.
std::optional<PageCorners> FindPage(const unsigned char* bgr, int width, int height, int stride);

}  // namespace page
