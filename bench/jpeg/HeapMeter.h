#pragma once
// Counts the bytes this process holds on the heap, through every allocation function of
// the C library, so that a benchmark can show what one call allocates at its peak and
// that nothing stays behind. Linking HeapMeter.cpp into an executable replaces malloc and
// friends for the whole process, shared libraries included.

#include <cstdint>

namespace heapmeter {

// Bytes currently allocated (usable sizes, as the allocator rounds them).
std::int64_t LiveBytes();
// The highest LiveBytes() since the last ResetPeak().
std::int64_t PeakBytes();
void ResetPeak();

}  // namespace heapmeter
