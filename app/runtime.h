// The engine as the game runs it: scenes from one asset folder, and every engine and platform
// system made with what it needs of that folder. The app, the tests and the benchmarks all wire
// an engine through here, so they run the same frame.
#pragma once

#include <memory>
#include <string>

namespace eng {
class AssetDatabase;
class Engine;
}  // namespace eng

namespace app {

// Where each system runs within a phase (ascending). Gaps leave room for probes that time a
// system from outside (the benchmarks do).
struct SystemOrder {
    static constexpr int kInput = 10;
    static constexpr int kAdPlaceholders = 15;  // takes the pointer before the UI sees it
    static constexpr int kUi = 20;
    static constexpr int kServices = 40;
    static constexpr int kNavigation = 50;
    static constexpr int kPhysics = 100;
    static constexpr int kAnimation = 200;
    static constexpr int kTweens = 300;
    static constexpr int kRender = 900;
};

class Runtime {
public:
    // assetsDir: the folder holding project.json, scenes/, prefabs/, resources/ ...; empty for
    // an engine with no scenes.
    explicit Runtime(std::string assetsDir = "");
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    eng::Engine& engine() { return *engine_; }
    eng::AssetDatabase& assets() { return *assets_; }

private:
    // The engine's systems hold on to the project settings: the folder outlives the engine.
    std::unique_ptr<eng::AssetDatabase> assets_;
    std::unique_ptr<eng::Engine> engine_;
};

}  // namespace app
