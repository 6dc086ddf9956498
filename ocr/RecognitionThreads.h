#pragma once
// How many OpenMP threads the recognition program is given. Its default is one per core it
// may run on, up to the four its neural network splits its work into; on a busy machine
// those threads wait for each other, and a page that takes 2.7 s on one thread took 65 s.

#include <QProcessEnvironment>

// The most threads worth giving: the program splits its work four ways at most.
inline constexpr int kMostRecognitionThreads = 4;

// The threads to give for `cores` cores the process may run on and a one-minute load
// average of `load`: one for each core that the load leaves idle, at least one and at most
// kMostRecognitionThreads.
int RecognitionThreadCount(int cores, double load);

// The same for the cores this process may run on and the system's load now.
int RecognitionThreadCount();

// `environment` with the program's thread count set, unless it sets one already (a user
// who chose one keeps it).
QProcessEnvironment RecognitionEnvironment(QProcessEnvironment environment);
