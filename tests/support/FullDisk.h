#pragma once
// A disk that is full for this process: writes to files stop past a size, as on a disk
// with that much room left. The signal such a write raises is ignored, so the write fails
// with an error as a write to a full disk does.

#include <sys/resource.h>

#include <csignal>

class CScopedFullDisk {
public:
    explicit CScopedFullDisk(rlim_t roomBytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_previous;
        limited.rlim_cur = roomBytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~CScopedFullDisk()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    CScopedFullDisk(const CScopedFullDisk&) = delete;
    CScopedFullDisk& operator=(const CScopedFullDisk&) = delete;

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
};
