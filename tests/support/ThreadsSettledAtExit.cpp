// Linked into every test program. Once a test's main has returned, the program waits for
// the threads that are ending to have ended before it exits, for two reasons:
//
// - Qt's thread pool threads run detached. When the application object goes, the pool ends
//   them, but each still has its last step to take on its own: releasing its per-thread
//   data. A program that exits first leaves that data behind, and LeakSanitizer reports it
//   as a leak of QtCore's (now and then, on a loaded machine, where those threads are slow
//   to take their last step).
// - LeakSanitizer stops every thread to look at what it holds; a thread that is just ending
//   then (a GLib pool's thread let go when the last pipeline stopped, say) can crash its
//   tracer ("Tracer caught signal 11"), which fails a test that passed.
//
// So the program waits until no thread of Qt's pool is left and the set of threads has stayed
// the same for a moment.

#include <dirent.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <thread>

namespace {

// The name Qt's pool gives its threads, as the kernel keeps it.
constexpr const char* kPooledThreadName = "Thread (pooled)";
// Threads that are ending have nothing left to do; only a program still at work takes longer.
constexpr std::chrono::seconds kThreadsSettleWithin{10};
// How long the set of threads must stay the same to count as settled.
constexpr std::chrono::milliseconds kSettledFor{30};

struct Threads {
    std::set<std::string> ids;
    bool pooled = false;  // one of them is Qt's pool's

    bool operator==(const Threads& other) const { return ids == other.ids; }
};

Threads CurrentThreads()
{
    Threads threads;
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return threads;
    while (const dirent* task = ::readdir(tasks)) {
        if (task->d_name[0] == '.')
            continue;
        threads.ids.insert(task->d_name);
        std::ifstream comm(std::string("/proc/self/task/") + task->d_name + "/comm");
        std::string name;
        threads.pooled = threads.pooled || (std::getline(comm, name) && name == kPooledThreadName);
    }
    ::closedir(tasks);
    return threads;
}

void WaitForThreadsToSettle()
{
    const auto deadline = std::chrono::steady_clock::now() + kThreadsSettleWithin;
    Threads before = CurrentThreads();
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kSettledFor);
        Threads now = CurrentThreads();
        if (!now.pooled && now == before)
            return;
        before = std::move(now);
    }
}

// Registered while the program starts, after Qt's libraries have started: run once main
// has returned (the application object gone), before those libraries end.
[[maybe_unused]] const int g_registered = std::atexit(WaitForThreadsToSettle);

}  // namespace
