/*
 * Turns calls from animation clips into events: each receiver raises its event at once, without a
 * condition or stored state, so repeated calls raise it again.
 */
#include "game/character_parts/character_animations_events.h"

namespace game {

void CharacterAnimationsEvents::KickAnimationFinished() { OnKickAnimationFinished.Raise(); }
void CharacterAnimationsEvents::WakeUpAnimationFinished() { OnWakeUpAnimationFinished.Raise(); }
void CharacterAnimationsEvents::BottomKickAnimationAchievedKeyFrame() { OnBottomKickAnimationAchievedKeyFrame.Raise(); }
void CharacterAnimationsEvents::WinAnimationFinished() { OnWinAnimationFinished.Raise(); }
void CharacterAnimationsEvents::LeftLegOnGround() { OnLeftLegStep.Raise(); }
void CharacterAnimationsEvents::RightLegOnGround() { OnRightLegStep.Raise(); }

// One call raises two separate events, so a listener to both legs is called twice.
void CharacterAnimationsEvents::BothLegOnGround() {
    OnLeftLegStep.Raise();
    OnRightLegStep.Raise();
}

ENG_COMPONENT(CharacterAnimationsEvents);

}  // namespace game
