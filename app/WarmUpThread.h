#pragma once
// Work of the start-up done on a thread of its own while the user-interface thread goes on,
// so that what the main window waits for later is ready, or nearly. Joined when it goes
// out of scope.

#include <functional>
#include <thread>
#include <utility>

class CWarmUpThread {
public:
    // Starts `work`, unless it is empty.
    explicit CWarmUpThread(std::function<void()> work)
    {
        if (work)
            m_thread = std::thread(std::move(work));
    }
    ~CWarmUpThread() { Join(); }
    void Join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    CWarmUpThread(const CWarmUpThread&) = delete;
    CWarmUpThread& operator=(const CWarmUpThread&) = delete;

private:
    std::thread m_thread;
};
