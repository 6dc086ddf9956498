#pragma once
// GStreamer hands a frame's memory from the thread that let go of it (the preview, once it
// has drawn the frame) back to the streaming thread that fills it next, through the
// frame's reference count and its buffer pool, neither built with ThreadSanitizer: TSan can't see that hand-over and
// would take the transform's write into a reused frame for a race with the preview's
// reading of it. Under TSan these two calls tell it of the hand-over; elsewhere they are
// nothing. Only capture/'s own sources include this.

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace capture {

// The preview has read a frame's memory (its last reading of it on that thread).
inline void FrameMemoryReleased([[maybe_unused]] void* memory)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(memory);
#endif
}

// The streaming thread takes a frame's memory to write into it.
inline void FrameMemoryAcquired([[maybe_unused]] void* memory)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(memory);
#endif
}

}  // namespace capture
