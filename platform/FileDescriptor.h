#pragma once
// An open file descriptor, closed however its owner's life ends. Header only: folders that
// use no other part of the platform layer (the picture library, the result file) share it.

#include <unistd.h>

#include <utility>

namespace platform {

class CFileDescriptor {
public:
    explicit CFileDescriptor(int fd = -1) : m_fd(fd) {}
    ~CFileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;
    int Get() const { return m_fd; }
    // Hands the descriptor over: it is no longer closed here.
    int Release() { return std::exchange(m_fd, -1); }
    // Closes it now; false when closing reports an error (a write that didn't reach the disk).
    bool Close() { return ::close(Release()) == 0; }

private:
    int m_fd;
};

}  // namespace platform
