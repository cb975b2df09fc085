/*
 * Runs a match from events: Run subscribes to the characters, and each fall or height change
 * refreshes the counts and crowns. OnCharacterFallen then decides the outcome: a fallen player
 * goes to the revive offer or the lost exit, and the fall of the last bot leads to the won exit.
 * The offer's answer returns through ReviveContext to OnReviveFinished, which ends or resumes
 * play. An activated exit stops further outcomes, and declaredWinner_ ties the crown rule to the
 * revive path.
 */
#include "game/flow/core_game_loop.h"

#include <algorithm>
#include <memory>

#include "engine/core/engine.h"
#include "game/characters/character_physics.h"
#include "game/characters/states/celebrate_state.h"
#include "game/characters/states/move_state.h"
#include "game/services/analytics_tracker.h"

namespace game {

ENG_COMPONENT(CoreGameLoop);

void CoreGameLoop::OnCreate() {
    for (BotCharacter* bot : eng::Scene::FindAll<BotCharacter>()) bots.emplace_back(bot);
    // Held as the base GuiScreen because the subscribe template deduces one type from both the
    // receiver and the method, and Close is named through GuiScreen.
    if (GuiScreen* hud = gamePlayScreen.get()) {
        if (CoreGameExit* e = exit.get()) e->SubscribeGuiOpened(hud, &GuiScreen::Close);
        if (Revival* r = revival.get()) r->SubscribeGuiOpened(hud, &GuiScreen::Close);
    }
}

int CoreGameLoop::BotsInPlay() const {
    return int(std::count_if(bots.begin(), bots.end(), [](const eng::Ref<BotCharacter>& b) { return bool(b); }));
}

int CoreGameLoop::UserVictims() const {
    const UserCharacter* user = userCharacter.get();
    return user ? user->victimsTotal() : 0;
}

bool CoreGameLoop::ExitActivated() const {
    const CoreGameExit* e = exit.get();
    return e && e->activated();
}

void CoreGameLoop::Run() {
    if (running_) return;
    running_ = true;
    if (BlocksTargetsProvider* blocks = blocksTargetsProvider.get()) blocks->FindAllBlocks();
    UserCharacter* user = userCharacter.get();
    if (user) {
        user->LetMove();
        // The falls and height changes are subscribed before LetBotsMove below, so whatever the
        // bots' first moves cause is heard.
        user->OnFallenDown.Subscribe(this, &CoreGameLoop::OnCharacterFallen);
        user->OnHeightChanged.Subscribe(this, &CoreGameLoop::OnCharacterHeightChanged);
    }
    for (const eng::Ref<BotCharacter>& ref : bots) {
        BotCharacter* bot = ref.get();
        if (!bot) continue;
        bot->OnFallenDown.Subscribe(this, &CoreGameLoop::OnCharacterFallen);
        bot->OnHeightChanged.Subscribe(this, &CoreGameLoop::OnCharacterHeightChanged);
    }
    if (BotsSpawner* spawner = botsSpawner.get()) spawner->LetBotsMove();
    if (GamePlayScreen* hud = gamePlayScreen.get()) {
        hud->SetVictimsAmount(0);
        hud->SetBlocksAmount(user ? user->height() - 1 : 0);
        // The extra one is the player: five bots give a total of six.
        hud->SetAliveTotal(BotsInPlay() + 1);
        hud->Open();
        hud->AnimateFightText();
    }
    if (const LevelSelector* selector = levelSelector.get())
        AnalyticsTracker::TrackLevelStart(selector->currentLevelNumber(), selector->currentLevelName());
}

void CoreGameLoop::OnCharacterHeightChanged() {
    const UserCharacter* user = userCharacter.get();
    if (GamePlayScreen* hud = gamePlayScreen.get(); hud && user) hud->SetBlocksAmount(user->height() - 1);
    UpdateCrowns();
}

void CoreGameLoop::ShowAliveAmount() {
    const UserCharacter* user = userCharacter.get();
    const int userInPlay = user && user->alive() ? 1 : 0;
    if (GamePlayScreen* hud = gamePlayScreen.get()) hud->SetAliveAmount(userInPlay + BotsInPlay());
}

void CoreGameLoop::OnCharacterFallen(Character* character, int carriedBlocks) {
    FallenContext fallen{this, carriedBlocks};
    UserCharacter* user = userCharacter.get();
    const bool isUser = user && character == user;
    if (!isUser) {
        if (GamePlayScreen* hud = gamePlayScreen.get()) hud->SetVictimsAmount(UserVictims());
        // Gone entries leave with it: they count nowhere anyway.
        std::erase_if(bots, [character](const eng::Ref<BotCharacter>& b) { return !b || b.get() == character; });
    }
    ShowAliveAmount();
    UpdateCrowns();

    const Revival* offer = revival.get();
    // The HUD and the crowns are already updated here, but a fall while the revival is activated
    // or after the exit ends nothing.
    if (ExitActivated() || (offer && offer->activated())) return;

    if (isUser) {
        auto context = std::make_shared<ReviveContext>();
        // The bots left all outlasted the player: with two still in play, the place is 3.
        context->userPlace = BotsInPlay() + 1;
        context->fallenContext = fallen;
        if (Revival* r = revival.get(); r && r->available()) {
            // The callback shares ownership of the context, which keeps it alive after this method
            // returns. The loop is reached through the owner reference, so an answer that comes
            // after the loop has gone does nothing.
            r->ReviveUser([context](bool revived) { context->OnReviveFinished(revived); });
            return;
        }
        if (CoreGameExit* e = exit.get()) e->ExitLostGame(context->userPlace, UserVictims(), carriedBlocks, kLostResultsDelay);
        return;
    }
    if (BotsInPlay() == 0) EndWon();
}

void CoreGameLoop::EndWon() {
    const UserCharacter* user = userCharacter.get();
    if (CoreGameExit* e = exit.get()) e->ExitWonGame(UserVictims(), user ? user->height() - 1 : 0);
}

void CoreGameLoop::ReviveContext::OnReviveFinished(bool revived) {
    // The revive flow answers once per offer; a second answer must not resume or end twice.
    if (finished) return;
    finished = true;
    if (CoreGameLoop* loop = fallenContext.owner.get()) loop->OnReviveFinished(*this, revived);
}

void CoreGameLoop::OnReviveFinished(const ReviveContext& context, bool revived) {
    if (!revived) {
        if (CoreGameExit* e = exit.get())
            e->ExitLostGame(context.userPlace, UserVictims(), context.fallenContext.carriedBlocks, kLostResultsDelay);
        return;
    }
    // The match may have ended during the second between the respawn and this answer: the
    // results are on their way and play must not resume under them.
    if (ExitActivated()) return;
    if (UserCharacter* user = userCharacter.get()) user->LetMove();
    // While the player was out the crown rule found this bot alone and made it the winner.
    if (BotsInPlay() == 1) {
        auto last = std::find_if(bots.begin(), bots.end(), [](const eng::Ref<BotCharacter>& b) { return bool(b); });
        BotCharacter* bot = last->get();
        const CharacterPhysics* physics = bot->physics();
        // Read before ContinueAfterWin, which clears a pending win; afterwards there would be no
        // telling that a dance may still be coming.
        const bool winPending = physics && physics->isWinner;
        bot->ContinueAfterWin();
        // Cleared so that this bot can be declared again if it is left alone a second time.
        // ContinueLateWinner also takes a set value as its sign to stop.
        declaredWinner_ = nullptr;
        if (winPending) StartRoutine(ContinueLateWinner(*last));
    }
    // Runs after the player is moving again and the old winner is forgotten, so the crown is
    // judged among everyone now in play.
    UpdateCrowns();
    ShowAliveAmount();
    if (GamePlayScreen* hud = gamePlayScreen.get()) hud->Open();
    // The last bot left while the offer or its ad was open, when no fall could end the match:
    // the player is back and alone, so the match is won now.
    if (BotsInPlay() == 0) EndWon();
}

void CoreGameLoop::UpdateCrowns() {
    std::vector<Character*> list;
    list.reserve(bots.size() + 1);
    for (const eng::Ref<BotCharacter>& ref : bots)
        if (BotCharacter* bot = ref.get()) list.push_back(bot);
    if (UserCharacter* user = userCharacter.get()) {
        // A player who is out is not in the list, so the loop below cannot reach that crown and it
        // is hidden here.
        if (user->alive()) list.insert(list.begin(), user);
        else user->ShowCrown(false);
    }
    auto holder = std::find_if(list.begin(), list.end(), [](const Character* c) { return HasVisibleCrown(*c); });
    // Puts the holder first so that the stable sort leaves it ahead of its equals. Take the player
    // at 3, bot A at 5 and bot B at 5 with the crown: the rotation gives B, player, A and the sort
    // gives B, A, player. Without the rotation, A would take the crown on a tie.
    if (holder != list.end()) std::rotate(list.begin(), holder, holder + 1);
    std::stable_sort(list.begin(), list.end(),
                     [](const Character* a, const Character* b) { return CompareHeightDescending(*a, *b) < 0; });
    // The other crowns go before the first one is shown, so two are not visible at once.
    for (size_t i = 1; i < list.size(); ++i) list[i]->ShowCrown(false);
    if (list.size() >= 2) {
        list[0]->ShowCrown(true);
    } else if (list.size() == 1) {
        list[0]->ShowCrown(true);
        // This method runs on every fall and height change, so the check keeps SetWinner from
        // being repeated for the same character.
        if (declaredWinner_.get() != list[0]) {
            declaredWinner_ = list[0];
            list[0]->SetWinner();
        }
    }
}

// Looks once per frame until the pending win either becomes a dance or lapses. It holds the bot by
// reference and fetches it anew after each wait, because the bot may be destroyed between frames.
eng::Routine CoreGameLoop::ContinueLateWinner(eng::Ref<BotCharacter> bot) {
    while (true) {
        co_await eng::NextFrame();
        BotCharacter* b = bot.get();
        // Gone, out, declared the winner anew, or the match over: nothing left to mend.
        if (!b || !b->alive() || declaredWinner_ || ExitActivated()) co_return;
        const CharacterPhysics* physics = b->physics();
        if (!physics) co_return;
        if (auto dance = std::dynamic_pointer_cast<CelebrateState>(physics->state)) {
            // A dance that has already been asked to continue is left alone; either way the
            // routine's work is done.
            if (!dance->continueRequested) b->ContinueAfterWin();
            co_return;
        }
        // Moving with no win pending means that no late dance is coming. In other states the
        // routine keeps waiting, as the celebration may still start.
        if (!physics->isWinner && std::dynamic_pointer_cast<MoveState>(physics->state)) co_return;
    }
}

}  // namespace game
