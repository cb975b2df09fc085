// A whole match of the first level played from boot by a wandering finger: pressed and dragged,
// turned to a new direction drawn from a seeded source every one to two seconds, lifted while
// the player's character is out. A revive offer is taken (its advertisement button clicked) or
// left to run out, as the same source decides. Near the rim or a hole it turns away, as a
// player who watches the floor would, and it lifts the finger (a kick) when a rival comes
// within reach. Nothing steers for blocks or away from rivals, so the player is still often
// kicked out, and every way a match can end gets its turn.
//
// Shared by the soak test and the whole-match benchmark so both play the same matches; it uses
// nothing of the test framework, which the benchmark build does not have.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/button.h"
#include "game/character_parts/user_character.h"
#include "game/bots/bots_spawner.h"
#include "game/characters/bot_character.h"
#include "game/character_parts/user_character_input.h"
#include "game/flow/core_game_exit.h"
#include "game/flow/game_settings.h"
#include "game/ui/continue_screen.h"
#include "game/ui/home_screen.h"
#include "game/ui/revive_screen.h"
#include "game/ui/shadowed_text.h"
#include "support/arena_play.h"

namespace test {

class WanderingMatch {
public:
    struct Outcome {
        bool ended = false;  // the exit ran and the results panel showed
        bool won = false;
        int place = 0;       // the finishing place on the results panel (1 for a win)
        double seconds = 0;  // game time from Play to the results panel (or to the limit)
        int offers = 0;      // revive offers that showed
        int taken = 0;       // of them, taken
    };

    // `seed` seeds both the game's own random source and the finger's.
    WanderingMatch(eng::Engine& engine, uint32_t seed) : engine_(engine), script_(seed), seed_(seed) {}

    // Loads the boot scene and runs until it has handed over to the first level. False when the
    // level, its match or its screens did not come up.
    bool Boot() {
        game::GameSettings::ForgetInstance();
        eng::Random::Seed(seed_);
        if (!engine_.LoadSceneNow("Boot")) return false;
        for (int i = 0; i < 20 && engine_.ActiveSceneName() != "Level01_ARENA"; ++i) Frame();
        Frame();
        home_ = engine_.FindFirst<game::HomeScreen>();
        exit_ = engine_.FindFirst<game::CoreGameExit>();
        results_ = engine_.FindFirst<game::ContinueScreen>();
        revive_ = engine_.FindFirst<game::ReviveScreen>();
        player_ = engine_.FindFirst<game::UserCharacter>();
        bots_.clear();
        if (const game::BotsSpawner* spawner = engine_.FindFirst<game::BotsSpawner>()) bots_ = spawner->bots;
        holes_ = FallVolumes(engine_);
        return engine_.ActiveSceneName() == "Level01_ARENA" && home_ && exit_ && results_ && revive_ && player_;
    }

    // Presses Play and plays until the results panel shows or `limitSeconds` of game time have
    // passed.
    Outcome Play(double limitSeconds) {
        Outcome out;
        game::HomeScreen* home = home_.get();
        if (!home) return out;
        home->Play();
        const int limit = int(limitSeconds / eng::Time::FixedDelta());
        for (int frame = 0; frame < limit && !ResultsShown(); ++frame) {
            Steer(out);
            Frame();
            out.seconds += eng::Time::FixedDelta();
        }
        out.ended = ResultsShown();
        const game::CoreGameExit* exit = exit_.get();
        out.won = exit && exit->won;
        const game::ContinueScreen* results = results_.get();
        if (const game::ShadowedText* place = results ? results->topLevel.get() : nullptr)
            out.place = std::atoi(place->Text().c_str());
        return out;
    }

    eng::Vec2 press{270, 480};

private:
    // Half the floor's extent along x and z, less a margin to turn in.
    static constexpr float kRoamX = 3.0f, kRoamZ = 4.5f;
    static constexpr float kHoleMargin = 0.8f;  // how near a hole's edge the player turns away
    static constexpr float kReach = 1.3f;        // a rival this near is worth a kick
    static constexpr double kKickCooldown = 0.6;


    void Frame() { engine_.RunFrameSeconds(eng::Time::FixedDelta()); }

    bool ResultsShown() const {
        const game::CoreGameExit* exit = exit_.get();
        return exit && exit->activated() && ResultsPanelShown(engine_);
    }

    void Pointer(eng::RawInput::Type type, eng::Vec2 at) {
        eng::RawInput e;
        e.type = type;
        e.position = at;
        engine_.System<eng::InputSystem>()->Push(e);
    }

    void Steer(Outcome& out) {
        AnswerOffer(out);
        game::UserCharacter* player = player_.get();
        const game::CoreGameExit* exit = exit_.get();
        const bool playing = player && player->alive() && player->isMoveAllowed && !(exit && exit->activated());
        if (!playing) {
            // A finger left down would press whatever screen comes up under it.
            if (down_) Pointer(eng::RawInput::Type::MouseUp, press);
            down_ = false;
            return;
        }
        const double now = eng::Time::Now();
        if (!down_) {
            Pointer(eng::RawInput::Type::MouseDown, press);
            down_ = true;
            turnAt_ = now;
            return;
        }
        const eng::Vec3 at = player->transform().Position();
        if (now >= kickAt_ && RivalWithinReach(at)) {
            // A lift kicks; the finger goes down again on the next frame.
            Pointer(eng::RawInput::Type::MouseUp, press);
            down_ = false;
            kickAt_ = now + kKickCooldown;
            return;
        }
        // Near the rim or a hole the new direction is drawn around the way back to the middle
        // or away from the hole, so a match lasts long enough for the bots to knock each other
        // out.
        std::optional<float> away;
        if (std::abs(at.x) > kRoamX || std::abs(at.z) > kRoamZ) away = std::atan2(-at.z, -at.x);
        for (const FallVolume& h : holes_)
            if (at.x > h.lo.x - kHoleMargin && at.x < h.hi.x + kHoleMargin && at.z > h.lo.z - kHoleMargin &&
                at.z < h.hi.z + kHoleMargin)
                away = std::atan2(at.z - (h.lo.z + h.hi.z) * 0.5f, at.x - (h.lo.x + h.hi.x) * 0.5f);
        if (now >= turnAt_ || (away && !turnedAway_)) {
            heading_ = away ? *away + script_.Value(-0.7f, 0.7f) : script_.Value(0.0f, 2.0f * std::numbers::pi_v<float>);
            turnAt_ = now + script_.Value(1.0f, 2.0f);
            turnedAway_ = bool(away);
        }
        if (!away) turnedAway_ = false;
        const auto* input = player->object().GetComponent<game::UserCharacterInput>();
        const eng::Vec3 anchor = input && input->joystickAnchor.SqrMagnitude() > 1.0f ? input->joystickAnchor
                                                                                        : eng::Vec3{press.x, press.y, 0};
        Pointer(eng::RawInput::Type::MouseMove,
                eng::Vec2(anchor.x, anchor.y) + eng::Vec2(std::cos(heading_), std::sin(heading_)) * 120.0f);
    }

    bool RivalWithinReach(eng::Vec3 at) const {
        for (const eng::Ref<game::BotCharacter>& ref : bots_)
            if (const game::BotCharacter* bot = ref.get(); bot && bot->alive() && bot->object().ActiveInHierarchy()) {
                const eng::Vec3 d = bot->transform().Position() - at;
                if (d.x * d.x + d.z * d.z < kReach * kReach) return true;
            }
        return false;
    }

    // One decision per offer, made when its content shows: take it after a seeded pause
    // within the offer's time, or let it run out.
    void AnswerOffer(Outcome& out) {
        game::ReviveScreen* screen = revive_.get();
        // Closed screens stay active with their group see-through; the content is hidden only
        // in the pause before an offer.
        const eng::CanvasGroup* group = screen ? screen->canvasGroup.get() : nullptr;
        const eng::SceneObject* content = screen ? screen->content.get() : nullptr;
        const bool showing = group && group->alpha > 0 && content && content->ActiveInHierarchy();
        if (!showing) {
            offerOpen_ = false;
            return;
        }
        const double now = eng::Time::Now();
        if (!offerOpen_) {
            offerOpen_ = true;
            ++out.offers;
            takeAt_ = script_.Value(0.0f, 1.0f) < 0.5f ? now + script_.Value(0.2f, std::max(0.3f, screen->reviveCooldown - 1.0f))
                                                        : -1.0;
        }
        if (takeAt_ < 0 || now < takeAt_) return;
        takeAt_ = -1.0;
        for (const eng::Ref<eng::Button>& ref : {screen->androidAdsButton, screen->defaultAdsButton}) {
            eng::Button* button = ref.get();
            if (button && button->object().ActiveInHierarchy() && button->interactable) {
                button->Click();
                ++out.taken;
                return;
            }
        }
    }

    eng::Engine& engine_;
    eng::SeededRandom script_;
    uint32_t seed_;
    eng::Ref<game::HomeScreen> home_;
    eng::Ref<game::CoreGameExit> exit_;
    eng::Ref<game::ContinueScreen> results_;
    eng::Ref<game::ReviveScreen> revive_;
    eng::Ref<game::UserCharacter> player_;
    bool down_ = false;
    float heading_ = 0;
    bool turnedAway_ = false;
    double kickAt_ = 0;
    std::vector<FallVolume> holes_;
    std::vector<eng::Ref<game::BotCharacter>> bots_;  // the spawner's: hidden ones are not found by a search
    double turnAt_ = 0;
    bool offerOpen_ = false;
    double takeAt_ = -1.0;
};

}  // namespace test
