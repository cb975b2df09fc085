// Work handed to the main thread from anywhere; drained in the frame's service pump.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace eng {

class MainThreadQueue {
public:
    // Any thread.
    static void Post(std::function<void()> fn);
    // Main thread: runs what was posted before the call, in posting order. Work posted while
    // draining waits for the next drain. No lock is held while a function runs.
    static void Drain();
    static size_t Pending();
    static void Clear();
};

}  // namespace eng
