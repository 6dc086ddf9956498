#pragma once
// How many OpenMP threads the recognition program is given. Its default is one per core it
// may run on, up to the four its neural network splits its work into; on a busy machine
// those threads wait for each other, and a page that takes 2.7 s on one thread took 65 s.

#include <QProcessEnvironment>

// The most threads worth giving: the program splits its work four ways at most.
inline constexpr int kMostRecognitionThreads = 4;

// The threads to give for `cores` cores the process may run on, of `online` cores in all,
// with a one-minute load average of `load`: one for each of its cores that the load leaves
// idle (the load taken as spread evenly over every core), at least one and at most
// kMostRecognitionThreads. Measured on 2 and 8 cores of a busy machine, one thread took
// 0.2 to 1.0 times as long as the program's default, and no other count was faster.
int RecognitionThreadCount(int cores, int online, double load);

// The same for the cores this process may run on and the system's load now.
int RecognitionThreadCount();

// `environment` with the program's thread count set, unless it sets one already (a user
// who chose one keeps it).
QProcessEnvironment RecognitionEnvironment(QProcessEnvironment environment);
// The same with `threads` threads, where several programs share the idle cores.
QProcessEnvironment RecognitionEnvironment(QProcessEnvironment environment, int threads);
