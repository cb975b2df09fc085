// Service tests start and end with the default services and an empty main-thread queue, so a
// stand-in installed by one test, or a callback it left queued, never reaches the next.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/main_thread_queue.h"
#include "platform/services/ad_mediation.h"
#include "platform/services/app_stats.h"
#include "platform/services/attribution.h"
#include "platform/services/service_recorder.h"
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

// Makes and installs the stand-ins the screens' tests play against, all writing one in-memory
// record: the ad mediation (an ad ready one frame after a 0.1 s load), app stats and attribution.
inline void InstallRecordedServices(std::unique_ptr<eng::ServiceRecorder>& record, std::unique_ptr<eng::SimMediation>& sim,
                                    std::unique_ptr<eng::RecordingStats>& stats,
                                    std::unique_ptr<eng::RecordingAttribution>& attribution) {
    record = eng::ServiceRecorder::InMemory();
    eng::SimMediationOptions o;
    o.readyDelayFrames = 1;
    o.loadLatency = 0.1;
    sim = std::make_unique<eng::SimMediation>(o, record.get());
    stats = std::make_unique<eng::RecordingStats>(record.get());
    attribution = std::make_unique<eng::RecordingAttribution>(record.get());
    eng::Services::InstallRecorder(record.get());
    eng::Services::InstallMediation(sim.get());
    eng::Services::InstallStats(stats.get());
    eng::Services::InstallAttribution(attribution.get());
}

}  // namespace test
