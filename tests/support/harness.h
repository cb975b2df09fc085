// Headless test world: a fresh engine per test, fixed-dt frames, a log capture.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/runtime.h"
#include "engine/assets/asset_database.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"

namespace test {

// Captures every log line while alive.
class LogCapture {
public:
    struct Line {
        eng::LogLevel level;
        std::string text;
    };
    LogCapture() {
        eng::Log::SetSink([this](eng::LogLevel l, const std::string& t, bool) { lines.push_back({l, t}); });
    }
    ~LogCapture() { eng::Log::SetSink({}); }
    int Count(eng::LogLevel level) const {
        int n = 0;
        for (const auto& l : lines)
            if (l.level == level) ++n;
        return n;
    }
    bool Contains(const std::string& part) const {
        for (const auto& l : lines)
            if (l.text.find(part) != std::string::npos) return true;
        return false;
    }
    std::vector<Line> lines;
};

// Replays listed 32-bit values, then repeats the last one.
class ScriptedRandom final : public eng::RandomSource {
public:
    explicit ScriptedRandom(std::vector<uint32_t> values) : values_(std::move(values)) {}
    uint32_t NextU32() override {
        if (values_.empty()) return 0;
        uint32_t v = values_[std::min(next_, values_.size() - 1)];
        ++next_;
        return v;
    }

private:
    std::vector<uint32_t> values_;
    size_t next_ = 0;
};

// The asset folder an engine loads its scenes from.
inline eng::AssetDatabase& AssetsOf(const eng::Engine& engine) {
    return *dynamic_cast<eng::AssetDatabase*>(engine.GetSceneSource());
}

class World {
public:
    explicit World(std::string assetsDir = "", double dt = 1.0 / 60.0)
        : runtime(std::move(assetsDir)), engine(runtime.engine()), dt_(dt) {
        eng::Random::Seed(12345);
    }
    void RunFrames(int n) {
        for (int i = 0; i < n; ++i) engine.RunFrameSeconds(dt_);
    }
    void RunFrame(double dt) { engine.RunFrameSeconds(dt); }
    // Runs frames until pred holds (true) or maxFrames pass (false).
    bool RunUntil(const std::function<bool()>& pred, int maxFrames = 10000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (pred()) return true;
            engine.RunFrameSeconds(dt_);
        }
        return pred();
    }
    void SetDt(double dt) { dt_ = dt; }

    app::Runtime runtime;
    eng::Engine& engine;

private:
    double dt_;
};

}  // namespace test
