// The fallen player's one chance per match to come back: the revive offer screen, a rewarded
// advertisement when the player accepts, and the player's character put back on the arena at a
// free place. The match calls ReviveUser only while `available`; every call ends in exactly one
// `done` report: false at once when no offer can be made, false when the offer is refused or
// runs out or the ad grants nothing, true one second after the character was put back.
//
// While `activated` (an offer on screen or its ad running) the match takes no win or loss
// decision for falls. During the last second before done(true) it is already false again.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/routine.h"
#include "game/bots/spawn_point.h"
#include "game/character_parts/user_character.h"
#include "game/ui/revive_screen.h"

namespace game {

class Revival : public eng::Component {
public:
    using Done = std::function<void(bool revived)>;

    // The radius kept clear of characters around a revive position.
    static constexpr float kFreeRadius = 5.0f;
    static constexpr int kOverlapSlots = 100;
    static constexpr double kFinishDelay = 1.0;  // seconds from the respawn to done(true)

    // ---- set in the scene ----
    eng::Ref<UserCharacter> userCharacter;
    eng::Ref<ReviveScreen> reviveScreen;

    // ---- taken when the component starts ----
    std::vector<eng::Ref<SpawnPoint>> spawnPoints;  // weak: a marker gone is passed over
    eng::Vec3 startPosition{};

    // ---- run-time state ----
    Done onReviveFinished;  // the done of the call that opened the offer; kept after use

    bool available() const { return available_; }
    bool activated() const { return activated_; }

    // Handlers added here run when the offer's content becomes visible (the screen's OnOpened).
    void SubscribeGuiOpened(std::function<void()> handler);
    template <class R> void SubscribeGuiOpened(R* receiver, void (R::*method)()) {
        if (ReviveScreen* screen = reviveScreen.get()) screen->OnOpened.Subscribe(receiver, method);
    }
    template <class R> void UnsubscribeGuiOpened(R* receiver, void (R::*method)()) {
        if (ReviveScreen* screen = reviveScreen.get()) screen->OnOpened.Unsubscribe(receiver, method);
    }

    void ReviveUser(Done done);

    // The steps of an offer, in the order they can run.
    void OnReviveScreenClosed(bool accepted);
    void OnRewardedAdFinished(bool rewardGranted);
    void RespawnUser();
    // The first free candidate (the start position, then each spawn point), else the start.
    eng::Vec3 FindRevivePosition();
    eng::Routine FinishRevive();

    void OnStart() override;

    static void Describe(eng::Fields<Revival>& f) {
        f.Field("userCharacter", &Revival::userCharacter).Field("reviveScreen", &Revival::reviveScreen);
    }

private:
    // Where the one offer of the match stands. A report that belongs to no stage in progress
    // (a second close of the screen, a second ad report) is dropped, so each call's done
    // comes exactly once.
    enum class Stage { Ready, Offering, Advertising, Respawning, Spent };

    void Report(bool revived);

    Stage stage_ = Stage::Ready;
    bool available_ = true;
    bool activated_ = false;
    eng::RoutineHandle finishing_;
};

}  // namespace game
