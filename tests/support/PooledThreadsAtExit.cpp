// Qt's thread pool threads run detached. When the application object goes at the end of a
// test's main, the pool ends them, but each still has its last step to take on its own:
// releasing its per-thread data. A test program that exits first leaves that data behind,
// and LeakSanitizer reports it as a leak of QtCore's (now and then, on a loaded machine,
// where those threads are slow to take their last step). So every test program, once its
// main has returned, waits for the pool's threads to be gone before it ends.

#include <dirent.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

// The name Qt's pool gives its threads, as the kernel keeps it.
constexpr const char* kPooledThreadName = "Thread (pooled)";
// Those threads have nothing left to do but end; only a pool still at work takes longer.
constexpr std::chrono::seconds kPooledThreadsEndWithin{10};
constexpr std::chrono::milliseconds kLookAgainAfter{5};

bool PooledThreadsRemain()
{
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return false;
    bool found = false;
    while (const dirent* task = ::readdir(tasks)) {
        if (task->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + task->d_name + "/comm");
        std::string name;
        if (std::getline(comm, name) && name == kPooledThreadName) {
            found = true;
            break;
        }
    }
    ::closedir(tasks);
    return found;
}

void WaitForPooledThreadsToEnd()
{
    const auto deadline = std::chrono::steady_clock::now() + kPooledThreadsEndWithin;
    while (PooledThreadsRemain() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(kLookAgainAfter);
}

// Registered while the program starts, after Qt's libraries have started: run once main
// has returned (the application object gone), before those libraries end.
[[maybe_unused]] const int g_registered = std::atexit(WaitForPooledThreadsToEnd);

}  // namespace
