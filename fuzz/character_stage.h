// The stage the animation targets play on: one of the game's bot characters on a floor, in a
// copy of the game's assets, whose model animator plays a controller the target names. The
// controller's states then run their behaviours on the rig they were made for, and clip events
// reach the character's event handlers.
#pragma once

#include <memory>
#include <string>

#include "engine/animation/animator.h"
#include "engine/core/engine.h"
#include "fuzz/game_runtime.h"

namespace fuzz {

class CharacterStage {
public:
    CharacterStage(const std::string& tag, const std::string& controller)
        : game_(tag, {{"scenes/FuzzStage.json", R"({"objects": [
  {"name": "Floor", "layer": "Arena", "transform": {"position": [0, -0.5, 0]},
   "components": [{"type": "BoxCollider", "fields": {"size": [10, 1, 10]}}]},
  {"prefab": "BotCharacter", "name": "Hero", "overrides": {"Model": {"Animator": {"controller": ")" +
                                                            controller + R"("}}}}
]})"}}),
          dir(game_.dir) {}

    eng::Engine& engine() { return game_.engine(); }
    eng::AssetDatabase& assets() { return game_.assets(); }
    void LoadEmpty() { game_.LoadEmpty(); }

    // Loads the stage and plays a second or so in frames of uneven length (a long one included,
    // so that looping clips wrap several times in one update), setting every parameter of the
    // controller to changing values and jumping to a state half-way.
    void Play() {
        if (!engine().LoadSceneNow("FuzzStage")) return;
        eng::SceneObject* model = engine().FindByPath("/Hero/Model");
        eng::Animator* animator = model ? model->GetComponent<eng::Animator>() : nullptr;
        if (!animator || !animator->controller) return;
        const std::shared_ptr<eng::AnimatorController> controller = animator->controller;
        static constexpr double kFrames[] = {1.0 / 60, 1.0 / 60, 1.0 / 30, 0.1, 1.0 / 60, 0.5, 1.0 / 60, 0.25, 1.0 / 60};
        static constexpr float kFloats[] = {0.0f, 0.5f, 1.0f, 2.0f, -1.0f};
        int frame = 0;
        for (double dt : kFrames) {
            for (size_t k = 0; k < controller->parameters.size(); ++k) {
                const eng::AnimParameter& p = controller->parameters[k];
                const size_t turn = size_t(frame) + k;
                switch (p.type) {
                    case eng::AnimParamType::Float: animator->SetFloat(p.hash, kFloats[turn % 5]); break;
                    case eng::AnimParamType::Int: animator->SetInt(p.hash, int(turn % 3) - 1); break;
                    case eng::AnimParamType::Bool: animator->SetBool(p.hash, turn % 2 == 0); break;
                    case eng::AnimParamType::Trigger:
                        if (turn % 3 == 0) animator->SetTrigger(p.hash);
                        break;
                }
            }
            if (frame == 4 && !controller->states.empty())
                animator->Play(controller->states[controller->states.size() / 2].name);
            engine().RunFrameSeconds(dt);
            // Handlers may take the character apart: look the animator up again.
            model = engine().FindByPath("/Hero/Model");
            animator = model ? model->GetComponent<eng::Animator>() : nullptr;
            if (!animator) return;
            ++frame;
        }
    }

private:
    GameRuntime game_;

public:
    const Workspace& dir;
};

}  // namespace fuzz
