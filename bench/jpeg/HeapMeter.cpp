/*
 * Wraps the C library's allocation functions around glibc's own and keeps two process-wide atomic
 * totals: the bytes held now and their highest value. New blocks are added in Counted and freed
 * ones subtracted in Uncount, while realloc subtracts the old size itself before counting the new
 * one. To measure a call, note LiveBytes, call ResetPeak, run it, then read PeakBytes.
 */
#include "HeapMeter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

#include <malloc.h>

// glibc's own allocator under its internal names; the replacements below forward to it.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
void __libc_free(void* block);
}

namespace {

// Constant-initialised, so they work for allocations made before main.
std::atomic<std::int64_t> g_live{0};
std::atomic<std::int64_t> g_peak{0};

void* Counted(void* block)
{
    if (block) {
        const std::int64_t live = g_live += std::int64_t(malloc_usable_size(block));
        std::int64_t peak = g_peak.load(std::memory_order_relaxed);
        // A failed exchange reloads peak, so the loop ends once another thread has stored a higher
        // value: with live at 500 and peak at 400, a rival's 600 stops it.
        while (live > peak && !g_peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
        }
    }
    return block;
}

void Uncount(void* block)
{
    if (block)
        g_live -= std::int64_t(malloc_usable_size(block));
}

}  // namespace

namespace heapmeter {

std::int64_t LiveBytes()
{
    return g_live.load();
}
std::int64_t PeakBytes()
{
    return g_peak.load();
}
void ResetPeak()
{
    // Starting from the current total rather than zero makes the later peak comparable with
    // LiveBytes.
    g_peak.store(g_live.load());
}

}  // namespace heapmeter

extern "C" {

void* malloc(std::size_t size)
{
    return Counted(__libc_malloc(size));
}
void* calloc(std::size_t count, std::size_t size)
{
    return Counted(__libc_calloc(count, size));
}
void free(void* block)
{
    // The size is read from the block itself, so this must precede the release.
    Uncount(block);
    __libc_free(block);
}

void* realloc(void* block, std::size_t size)
{
    // Read first, since the old block may be gone after the call. A failed resize to a non-zero
    // size leaves it allocated, and the total stays as it was.
    const std::int64_t before = block ? std::int64_t(malloc_usable_size(block)) : 0;
    void* moved = __libc_realloc(block, size);
    if (moved || size == 0)
        g_live -= before;  // the old block is gone (freed, moved or resized in place)
    return Counted(moved);
}

void* memalign(std::size_t alignment, std::size_t size)
{
    return Counted(__libc_memalign(alignment, size));
}
void* valloc(std::size_t size)
{
    return Counted(__libc_valloc(size));
}
void* pvalloc(std::size_t size)
{
    return Counted(__libc_pvalloc(size));
}
void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    // The memalign above already counts the block; Counted here would add it twice.
    return memalign(alignment, size);
}
int posix_memalign(void** block, std::size_t alignment, std::size_t size)
{
    void* aligned = memalign(alignment, size);
    if (!aligned && size != 0)
        return ENOMEM;
    *block = aligned;
    return 0;
}

}  // extern "C"
