#pragma once
// Heap buffers of the writer. They come from malloc, so that a failed allocation is a
// null pointer the caller can report instead of an exception crossing the writer.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace jpegwriter {

struct FreeDeleter {
    void operator()(unsigned char* bytes) const { std::free(bytes); }
};
using ByteBuffer = std::unique_ptr<unsigned char[], FreeDeleter>;

// rowBytes × rows bytes, or null when that size does not fit in memory's address range or
// the allocation fails.
inline ByteBuffer AllocateRows(std::size_t rowBytes, std::size_t rows)
{
    if (rows != 0 && rowBytes > SIZE_MAX / rows)
        return nullptr;
    return ByteBuffer(static_cast<unsigned char*>(std::malloc(rowBytes * rows)));
}

}  // namespace jpegwriter
