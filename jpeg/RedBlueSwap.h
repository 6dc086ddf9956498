#pragma once
// Exchanges the first and the third byte of every three-byte pixel, in place: blue-green-
// red becomes red-green-blue and back.

#include <cstddef>

namespace jpegwriter {

void SwapFirstAndThirdBytes(unsigned char* pixels, std::size_t count);

}  // namespace jpegwriter
