#include "jpeg/RedBlueSwap.h"

#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define JPEGWRITER_BYTE_SHUFFLE 1
#endif

namespace jpegwriter {
namespace {

constexpr std::size_t kBytesPerPixel = 3;

void SwapOneByOne(unsigned char* pixel, std::size_t count)
{
    for (; count != 0; --count, pixel += kBytesPerPixel)
        std::swap(pixel[0], pixel[2]);
}

#if defined(JPEGWRITER_BYTE_SHUFFLE)

// Byte by byte, the exchange over a 640 × 480 still takes a fifth of the time that
// compressing it does; with the processor's byte shuffle (SSSE3), under a tenth.
// Sixteen pixels are one block of three 16-byte registers. Counting bytes q from the start
// of the block, byte q takes byte q + 2 when q mod 3 is 0, byte q - 2 when it is 2, and
// keeps its own (green) when it is 1; a few of those bytes lie in the neighbouring register.
constexpr std::size_t kPixelsPerBlock = 16;
constexpr int kRegisterBytes = 16;
constexpr char kNoByte = char(0x80);  // a shuffle index that yields 0

constexpr int SourceOf(int q)
{
    return q % 3 == 0 ? q + 2 : q % 3 == 2 ? q - 2 : q;
}

// The shuffle that moves into register `target` the bytes it takes from register `source`.
__m128i ShuffleInto(int target, int source)
{
    alignas(16) char indices[kRegisterBytes];
    for (int j = 0; j < kRegisterBytes; ++j) {
        const int from = SourceOf(target * kRegisterBytes + j);
        indices[j] = from / kRegisterBytes == source ? char(from % kRegisterBytes) : kNoByte;
    }
    return _mm_load_si128(reinterpret_cast<const __m128i*>(indices));
}

[[gnu::target("ssse3")]] void SwapBlocks(unsigned char*& pixels, std::size_t& count)
{
    const __m128i firstOwn = ShuffleInto(0, 0), secondToFirst = ShuffleInto(0, 1);
    const __m128i firstToSecond = ShuffleInto(1, 0), secondOwn = ShuffleInto(1, 1),
                  thirdToSecond = ShuffleInto(1, 2);
    const __m128i secondToThird = ShuffleInto(2, 1), thirdOwn = ShuffleInto(2, 2);
    for (; count >= kPixelsPerBlock; count -= kPixelsPerBlock, pixels += kPixelsPerBlock * kBytesPerPixel) {
        auto* block = reinterpret_cast<__m128i*>(pixels);
        const __m128i first = _mm_loadu_si128(block);
        const __m128i second = _mm_loadu_si128(block + 1);
        const __m128i third = _mm_loadu_si128(block + 2);
        _mm_storeu_si128(
            block, _mm_or_si128(_mm_shuffle_epi8(first, firstOwn), _mm_shuffle_epi8(second, secondToFirst)));
        _mm_storeu_si128(block + 1, _mm_or_si128(_mm_shuffle_epi8(second, secondOwn),
                                                 _mm_or_si128(_mm_shuffle_epi8(first, firstToSecond),
                                                              _mm_shuffle_epi8(third, thirdToSecond))));
        _mm_storeu_si128(block + 2, _mm_or_si128(_mm_shuffle_epi8(third, thirdOwn),
                                                 _mm_shuffle_epi8(second, secondToThird)));
    }
}

bool HasByteShuffle()
{
    static const bool available = __builtin_cpu_supports("ssse3");
    return available;
}

#endif

}  // namespace

void SwapFirstAndThirdBytes(unsigned char* pixels, std::size_t count)
{
#if defined(JPEGWRITER_BYTE_SHUFFLE)
    if (HasByteShuffle())
        SwapBlocks(pixels, count);  // leaves the last count % 16 pixels
#endif
    SwapOneByOne(pixels, count);
}

}  // namespace jpegwriter
