/*
 * Holds callbacks in one mutex-guarded vector until the main thread drains them. Post appends
 * under the lock; Drain takes the whole vector in one swap and then runs it in order.
 */
#include "engine/core/main_thread_queue.h"

#include <exception>

#include "engine/core/log.h"

namespace eng {

namespace {
std::mutex gMutex;
std::vector<std::function<void()>> gQueue;
}  // namespace

void MainThreadQueue::Post(std::function<void()> fn) {
    if (!fn) return;
    std::lock_guard<std::mutex> lock(gMutex);
    gQueue.push_back(std::move(fn));
}

void MainThreadQueue::Drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        batch.swap(gQueue);
    }
    for (auto& fn : batch) {
        // Caught per callback, so one that throws is logged and the rest of the batch still runs.
        try {
            fn();
        } catch (const std::exception& e) {
            Log::Error("main-thread callback threw: ", e.what());
        } catch (...) {
            Log::Error("main-thread callback threw an unknown exception");
        }
    }
}

size_t MainThreadQueue::Pending() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gQueue.size();
}

void MainThreadQueue::Clear() {
    std::lock_guard<std::mutex> lock(gMutex);
    gQueue.clear();
}

}  // namespace eng
