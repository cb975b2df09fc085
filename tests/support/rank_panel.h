// A rank panel built in code as a scene lays one out: the panel with its animator and one star
// per rank, each star's level label with its own animator and a shadowed text (front and
// shadow), and one effects object, hidden until effects play, shared by the panel and the
// labels. The animators are tiny controllers: the effects end after kEffectsSeconds by calling
// EffectsFinished; a label's "Animate" swaps its number kSwapSeconds into the pop.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/animation/animator_controller.h"
#include "engine/assets/reflect.h"
#include "engine/core/engine.h"
#include "engine/ui/text_label.h"
#include "game/ui/rank_info_panel.h"
#include "game/ui/rank_level_label.h"
#include "game/ui/ranks_stars_animator.h"
#include "game/ui/shadowed_text.h"
#include "support/harness.h"

namespace test {

inline std::shared_ptr<eng::AnimatorController> ControllerFrom(const std::string& json, const std::string& name) {
    eng::ReadContext ctx("test controller " + name, nullptr);
    return eng::AnimatorController::Parse(eng::Json::parse(json), ctx, name);
}

constexpr float kEffectsSeconds = 0.5f;
constexpr float kPopSeconds = 0.4f;
constexpr float kSwapSeconds = 0.2f;

inline std::shared_ptr<eng::AnimatorController> EffectsController() {
    return ControllerFrom(R"({
        "parameters": [ { "name": "RankChanged", "type": "trigger" }, { "name": "RankLevelChanged", "type": "trigger" } ],
        "states": [
            { "name": "Still" },
            { "name": "Rank burst", "clip": { "length": 0.5, "events": [ { "time": 0.5, "method": "EffectsFinished" } ] } },
            { "name": "Level burst", "clip": { "length": 0.5, "events": [ { "time": 0.5, "method": "EffectsFinished" } ] } } ],
        "transitions": [
            { "from": "*", "to": "Rank burst", "conditions": [ { "parameter": "RankChanged" } ] },
            { "from": "*", "to": "Level burst", "conditions": [ { "parameter": "RankLevelChanged" } ] } ] })",
                          "TestStarsEffects");
}

inline std::shared_ptr<eng::AnimatorController> LevelLabelController() {
    return ControllerFrom(R"({
        "parameters": [ { "name": "Animate", "type": "trigger" } ],
        "states": [
            { "name": "Still" },
            { "name": "Pop", "clip": { "length": 0.4, "events": [ { "time": 0.2, "method": "RankLevelChangedByAnimation" } ] } } ],
        "transitions": [ { "from": "*", "to": "Pop", "conditions": [ { "parameter": "Animate" } ] } ] })",
                          "TestLevelLabel");
}

// A state "At <rank>" per rank, reached by the trigger named as the rank, and a state
// "<old> to <new>" per neighbouring pair, reached by the two names joined.
inline std::shared_ptr<eng::AnimatorController> PanelController(const std::vector<std::string>& ranks) {
    eng::Json params = eng::Json::array(), states = eng::Json::array(), transitions = eng::Json::array();
    states.push_back({{"name", "Empty"}});
    auto add = [&](const std::string& trigger, const std::string& state) {
        params.push_back(eng::Json{{"name", trigger}, {"type", "trigger"}});
        states.push_back(eng::Json{{"name", state}});
        eng::Json condition = {{"parameter", trigger}};
        transitions.push_back(eng::Json{{"from", "*"}, {"to", state}, {"conditions", eng::Json::array({condition})}});
    };
    for (const std::string& r : ranks) add(r, "At " + r);
    for (size_t i = 0; i + 1 < ranks.size(); ++i) add(ranks[i] + ranks[i + 1], ranks[i] + " to " + ranks[i + 1]);
    eng::Json j = eng::Json::object();
    j["parameters"] = params;
    j["states"] = states;
    j["transitions"] = transitions;
    eng::ReadContext ctx("test panel controller", nullptr);
    return eng::AnimatorController::Parse(j, ctx, "TestRankPanel");
}

struct RankPanelRig {
    game::RankInfoPanel* panel = nullptr;
    eng::Animator* panelAnimator = nullptr;
    game::RanksStarsAnimator* effects = nullptr;
    std::vector<game::RankLevelLabel*> labels;  // one per rank, in rank order

    eng::SceneObject& EffectsObject() const { return effects->object(); }
    bool EffectsPlaying() const { return effects->object().ActiveSelf(); }
    const std::string& PanelState() const { return panelAnimator->CurrentStateName(); }

    // What the label shows; "<split>" if its shadow reads differently from its front.
    static std::string Reads(const game::RankLevelLabel* label) {
        const game::ShadowedText* text = label->rankLevel.get();
        std::string front = text->Text();
        for (const auto& l : text->textElements)
            if (l->text != front) return "<split>";
        return front;
    }
    std::string Reads(size_t star) const { return Reads(labels.at(star)); }
    // The panel's state, every star's number and "fx" while the effects object is shown:
    // "At Silver: ? 2 ? fx".
    std::string Summary() const {
        std::string s = PanelState() + ":";
        for (size_t i = 0; i < labels.size(); ++i) s += " " + Reads(i);
        return s + (EffectsPlaying() ? " fx" : "");
    }
};

// Notes what `look` reads right away and then after each frame, one entry per run of equal
// readings: "a > b > c".
inline std::string Timeline(World& world, const std::function<std::string()>& look, int frames) {
    std::string last = look();
    std::string out = last;
    for (int i = 0; i < frames; ++i) {
        world.RunFrames(1);
        std::string now = look();
        if (now != last) out += " > " + now;
        last = now;
    }
    return out;
}

// The effects object is laid out after the panel, so that in a frame the panel's animator
// updates before the effects end.
inline RankPanelRig MakeRankPanel(eng::Engine& e, const std::vector<std::string>& ranks,
                                  eng::SceneObject* parent = nullptr) {
    RankPanelRig rig;
    eng::SceneObject* panelObject = e.CreateObject("RankPanel", parent);
    panelObject->SetActive(false);
    rig.panelAnimator = panelObject->AddComponent<eng::Animator>();
    rig.panelAnimator->controller = PanelController(ranks);
    rig.panel = panelObject->AddComponent<game::RankInfoPanel>();

    eng::SceneObject* effectsObject = e.CreateObject("StarsEffects", parent);
    effectsObject->SetActive(false);
    effectsObject->AddComponent<eng::Animator>()->controller = EffectsController();
    rig.effects = effectsObject->AddComponent<game::RanksStarsAnimator>();
    rig.panel->starsAnimators = rig.effects;

    const auto labelController = LevelLabelController();
    for (const std::string& r : ranks) {
        eng::SceneObject* star = e.CreateObject(r + "Star", panelObject);
        eng::SceneObject* levelObject = e.CreateObject("Level", star);
        levelObject->AddComponent<eng::Animator>()->controller = labelController;
        auto* text = levelObject->AddComponent<game::ShadowedText>();
        for (const char* copy : {"Front", "Shadow"})
            text->textElements.emplace_back(e.CreateObject(copy, levelObject)->AddComponent<eng::TextLabel>());
        text->SetText("?");
        auto* label = levelObject->AddComponent<game::RankLevelLabel>();
        label->rankLevel = text;
        label->starsAnimators = rig.effects;
        rig.labels.push_back(label);
        rig.panel->stars.push_back({r, label});
    }
    panelObject->SetActive(true);
    return rig;
}

}  // namespace test
