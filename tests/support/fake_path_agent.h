// A path agent whose answers the test writes: it records each request and hands the result
// to the callback only when the test says so, keeping the one-pending-request rule of the
// real agent (a cancelled or replaced request never calls back).
#pragma once

#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "platform/navigation/path_agent.h"
#include "platform/navigation/path_result.h"

namespace test {

class FakePathAgent final : public eng::PathAgent {
public:
    struct Request {
        bool random = false;
        eng::Vec3 from{};
        eng::Vec3 to{};
        int cost = 0;
    };
    std::vector<Request> requests;
    int cancels = 0;

    void StartPath(eng::Vec3 from, eng::Vec3 to, eng::PathCallback callback) override {
        Cancel();
        requests.push_back({false, from, to, 0});
        callback_ = std::move(callback);
    }
    void StartRandomPath(eng::Vec3 from, int cost, eng::PathCallback callback) override {
        Cancel();
        requests.push_back({true, from, {}, cost});
        callback_ = std::move(callback);
    }
    void Cancel() override {
        if (callback_) ++cancels;
        callback_ = nullptr;
    }
    bool Pending() const { return static_cast<bool>(callback_); }

    // Delivers `result` to the pending request, if any; true when there was one.
    bool Answer(const eng::PathResult& result) {
        eng::PathCallback callback = std::exchange(callback_, nullptr);
        if (!callback) return false;
        callback(result);
        return true;
    }
    bool AnswerPoints(std::vector<eng::Vec3> points) { return Answer(eng::PathResult::Success(std::move(points))); }

private:
    eng::PathCallback callback_;
};

}  // namespace test
