// A copy of the game's assets with an engine wired over it as the app wires one, shared by the
// targets whose input is one file of the game. "FuzzEmpty", an empty scene, lets every input
// start from the same world rather than from what the last one left.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "app/runtime.h"
#include "engine/core/engine.h"
#include "fuzz/fuzz_workspace.h"

namespace fuzz {

class GameRuntime {
public:
    // files: scenes or other assets the target adds to the copy before the engine is made.
    explicit GameRuntime(const std::string& tag,
                         std::initializer_list<std::pair<std::string, std::string>> files = {})
        : dir(tag) {
        dir.CopyGameAssets();
        dir.Write("scenes/FuzzEmpty.json", R"({"objects": []})");
        for (const auto& [path, text] : files) dir.Write(path, text);
        runtime_ = std::make_unique<app::Runtime>(dir.Path().string());
    }

    eng::Engine& engine() { return runtime_->engine(); }
    eng::AssetDatabase& assets() { return runtime_->assets(); }
    void LoadEmpty() { engine().LoadSceneNow("FuzzEmpty"); }

    Workspace dir;

private:
    std::unique_ptr<app::Runtime> runtime_;
};

}  // namespace fuzz
