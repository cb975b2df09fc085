/*
 * Keeps two kick clocks and at most one noted victim. Contact callbacks only write or clear the
 * note; FindTarget advances the clocks, hands out the note first and otherwise looks for a
 * standing rival. Since only FindTarget moves the clocks, contacts alone never make a bottom kick
 * ready.
 */
#include "game/bots/bot_character_kick.h"

#include <utility>

#include "engine/core/time.h"
#include "game/characters/character.h"
#include "game/characters/character_physics.h"

namespace game {

ENG_COMPONENT(BotCharacterKick);

namespace {
eng::SceneObject* OtherObject(const eng::Collision& collision) {
    // Noting and forgetting both go through this choice, so the same contact names the same object
    // in each.
    return collision.otherBodyObject ? collision.otherBodyObject : collision.otherObject;
}
}  // namespace

void BotCharacterKick::OnCreate() {
    eyes = GetComponent<CharacterEyes>();
    characterPhysics = GetComponent<CharacterPhysics>();
    settings = GameSettings::instance();
    // Starting at the cooldown makes the first kick ready almost at once. The tests are strict, so
    // with a cooldown of 1 the clock passes only after a first frame, at 1.02 for instance.
    kickTime = settings ? settings->kickCooldown : 0.0f;
    bottomKickTime = settings ? settings->bottomKickCooldown : 0.0f;
}

std::shared_ptr<KickTarget> BotCharacterKick::FindTarget() {
    const float dt = eng::Time::FrameDelta();
    kickTime += dt;
    bottomKickTime += dt;

    // A victim that vanished since it was noted is no victim; the bot looks around instead.
    if (contactVictim && contactVictim->IsGoneOrIs(nullptr)) contactVictim.reset();
    if (contactVictim) {
        bottomKickTime = 0.0f;
        // Handing the note out also empties it, so one note gives one kick. The ordinary clock is
        // not reset.
        return std::exchange(contactVictim, nullptr);
    }

    if (!settings || kickTime <= settings->kickCooldown) return nullptr;
    eng::SceneObject* picked = eyes ? eyes->FindTargetInsideFieldOfView(settings->maxKickDistance) : nullptr;
    if (!picked) return nullptr;
    auto* rival = picked->GetComponent<CharacterPhysics>();
    // A lying rival is left to the bottom kick; the eyes' one pick is final for this frame.
    if (!rival || rival->knockedDown()) return nullptr;
    // Reset only on a real pick; a search that finds nobody is repeated on the next call.
    kickTime = 0.0f;
    return std::make_shared<CharacterKickTarget>(rival);
}

void BotCharacterKick::NoteBottomKick(const eng::Collision& collision) {
    if (contactVictim) return;
    eng::SceneObject* other = OtherObject(collision);
    if (!other || !other->CompareTag("Character")) return;
    if (!settings || bottomKickTime <= settings->bottomKickCooldown) return;
    auto* rival = other->GetComponent<Character>();
    if (!rival || !rival->knockedDown()) return;
    if (!characterPhysics || characterPhysics->knockedDown()) return;
    if (CharacterPhysics* rivalPhysics = rival->physics()) contactVictim = std::make_shared<CharacterKickTarget>(rivalPhysics);
}

void BotCharacterKick::ForgetBottomKick(const eng::Collision& collision) {
    if (contactVictim && contactVictim->IsGoneOrIs(OtherObject(collision))) contactVictim.reset();
}

}  // namespace game
