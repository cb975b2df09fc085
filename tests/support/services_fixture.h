// Service tests start and end with the default services and an empty main-thread queue, so a
// stand-in installed by one test, or a callback it left queued, never reaches the next.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/main_thread_queue.h"
#include "platform/services/services.h"

namespace test {

class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Services::Reset();
        eng::MainThreadQueue::Clear();
    }
    void TearDown() override {
        eng::Services::Reset();
        eng::MainThreadQueue::Clear();
    }
};

}  // namespace test
