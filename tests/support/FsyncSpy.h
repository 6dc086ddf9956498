#pragma once
// Stands in for the C library's fsync in the test program that includes this header (in
// one source file only): the code under test, linked into the program, calls this one. It
// notes every file taken to the disk, and fails on demand with EIO, as a disk that can't
// write its cache does. A file written whole but never taken to the disk before its name
// changed hands could be lost or empty after a power cut, which no plain test can see.

#include <dlfcn.h>
#include <sys/stat.h>
#include <cerrno>

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace fsyncspy {

inline std::atomic<bool> failing{false};
inline std::mutex mutex;
inline std::vector<std::pair<dev_t, ino_t>> synced;

// Whether the file at `path` (not following a link) was taken to the disk since the last Reset.
inline bool WasSynced(const char* path)
{
    struct stat status {};
    if (::lstat(path, &status) != 0)
        return false;
    const std::lock_guard<std::mutex> lock(mutex);
    for (const auto& file : synced) {
        if (file.first == status.st_dev && file.second == status.st_ino)
            return true;
    }
    return false;
}

inline void Reset()
{
    const std::lock_guard<std::mutex> lock(mutex);
    synced.clear();
    failing.store(false);
}

// Fails every fsync while it lives.
class CFailing {
public:
    CFailing() { failing.store(true); }
    ~CFailing() { failing.store(false); }
    CFailing(const CFailing&) = delete;
    CFailing& operator=(const CFailing&) = delete;
};

}  // namespace fsyncspy

extern "C" int fsync(int fd)
{
    if (fsyncspy::failing.load()) {
        errno = EIO;
        return -1;
    }
    using Fsync = int (*)(int);
    static const auto real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    const int done = real(fd);
    struct stat status {};
    if (done == 0 && ::fstat(fd, &status) == 0) {
        const std::lock_guard<std::mutex> lock(fsyncspy::mutex);
        fsyncspy::synced.emplace_back(status.st_dev, status.st_ino);
    }
    return done;
}
