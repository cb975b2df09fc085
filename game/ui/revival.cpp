#include "game/ui/revival.h"

#include <array>
#include <span>
#include <utility>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/physics_world.h"
#include "game/services/ads_display.h"
#include "game/ui/game_play_screen.h"

namespace game {

ENG_COMPONENT(Revival);

namespace {

// A candidate is free when no collider of the "Character" layer reaches into the sphere around
// it; the fallen player's own collider counts like any other. The buffer only has to exist for
// the query: the answer is whether anything was found at all.
class FreePositionTest {
public:
    FreePositionTest() : mask_(eng::Layers::Mask({"Character"})) {}

    bool IsFree(const std::optional<eng::Vec3>& candidate) {
        if (!candidate) return false;
        return eng::Physics::OverlapSphere(*candidate, Revival::kFreeRadius,
                                           std::span<eng::Collider*>(overlapBuffer), mask_) == 0;
    }

    std::array<eng::Collider*, Revival::kOverlapSlots> overlapBuffer{};

private:
    uint32_t mask_;
};

// A marker gone since the start holds no position, and so is never chosen.
std::optional<eng::Vec3> ToCandidatePosition(const eng::Ref<SpawnPoint>& point) {
    if (const SpawnPoint* p = point.get()) return p->position();
    return std::nullopt;
}

}  // namespace

void Revival::OnStart() {
    spawnPoints.clear();
    for (SpawnPoint* point : eng::Scene::FindAll<SpawnPoint>()) spawnPoints.emplace_back(point);
    if (const UserCharacter* user = userCharacter.get()) startPosition = user->transform().Position();
}

void Revival::SubscribeGuiOpened(std::function<void()> handler) {
    if (ReviveScreen* screen = reviveScreen.get()) screen->OnOpened.SubscribeFn(std::move(handler));
}

void Revival::ReviveUser(Done done) {
    available_ = false;
    // A call that overlaps the offer in progress would lose that offer's report if it took over;
    // it gets its own refusal instead and the running offer goes on.
    if (stage_ == Stage::Offering || stage_ == Stage::Advertising || stage_ == Stage::Respawning) {
        eng::Log::Warning("Revival: a revive was asked for while one is in progress");
        if (done) done(false);
        return;
    }

    const bool adReady = AdsDisplay::RewardedAdReady();
    const bool offerPossible = adReady && GamePlayScreen::AliveTotalOfCurrent() > 1;
    ReviveScreen* screen = reviveScreen.get();
    // Without the screen (or on a switched-off one, where its count-down cannot run) the offer
    // could never be answered, and without the character there is nobody to put back.
    const bool sceneReady = screen && screen->IsActiveAndEnabled() && userCharacter;
    if (!offerPossible || !sceneReady) {
        if (offerPossible) eng::Log::Warning("Revival: no revive screen or player character to offer a revive with");
        if (stage_ == Stage::Ready) stage_ = Stage::Spent;
        if (done) done(false);
        return;
    }

    activated_ = true;
    stage_ = Stage::Offering;
    onReviveFinished = std::move(done);
    screen->OnClosed.Subscribe(this, &Revival::OnReviveScreenClosed);
    screen->Open();
    screen->StartRoutine(screen->Countdown());
}

void Revival::OnReviveScreenClosed(bool accepted) {
    if (ReviveScreen* screen = reviveScreen.get()) screen->OnClosed.Unsubscribe(this, &Revival::OnReviveScreenClosed);
    if (stage_ != Stage::Offering) return;

    if (accepted) {
        stage_ = Stage::Advertising;
        // The ad manager may answer inside this call, so the stage is set before it is asked.
        AdsDisplay::ShowRewarded(RewardedClosed(this, [this](bool granted) { OnRewardedAdFinished(granted); }));
        return;
    }
    activated_ = false;
    stage_ = Stage::Spent;
    Report(false);
}

void Revival::OnRewardedAdFinished(bool rewardGranted) {
    if (stage_ != Stage::Advertising) {
        eng::Log::Warning("Revival: a rewarded ad report came with no ad outstanding");
        return;
    }
    activated_ = false;
    if (rewardGranted) {
        RespawnUser();
        return;
    }
    stage_ = Stage::Spent;
    Report(false);
}

void Revival::RespawnUser() {
    UserCharacter* user = userCharacter.get();
    if (!user) {
        // Gone while the ad ran: nobody can play on, so the match must hear that it is over.
        eng::Log::Warning("Revival: the player character is gone; nothing to revive");
        stage_ = Stage::Spent;
        Report(false);
        return;
    }
    user->transform().SetPositionAndRotation(FindRevivePosition(), eng::Quat::Identity());
    user->Revive();

    // A second respawn replaces the first one's wait rather than adding a second report.
    if (finishing_.IsRunning()) StopRoutine(finishing_);
    stage_ = Stage::Respawning;
    finishing_ = StartRoutine(FinishRevive());
    if (!finishing_) {
        // On a switched-off object nothing waits; the character is back, so say so now rather
        // than never.
        eng::Log::Warning("Revival: inactive, the revive is reported at once");
        stage_ = Stage::Spent;
        Report(true);
    }
}

eng::Vec3 Revival::FindRevivePosition() {
    FreePositionTest test;
    if (test.IsFree(startPosition)) return startPosition;
    for (const eng::Ref<SpawnPoint>& point : spawnPoints) {
        const std::optional<eng::Vec3> candidate = ToCandidatePosition(point);
        if (test.IsFree(candidate)) return *candidate;
    }
    return startPosition;
}

eng::Routine Revival::FinishRevive() {
    co_await eng::WaitSeconds(kFinishDelay);
    stage_ = Stage::Spent;
    Report(true);
}

void Revival::Report(bool revived) {
    if (onReviveFinished) onReviveFinished(revived);
}

}  // namespace game
