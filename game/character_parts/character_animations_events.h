// Every character's bridge from its animation clips to the code. It sits on the animated
// model (the first child of the character's root, the object with the animator). The clips
// call its receivers by name at key frames and each receiver raises an event; the activity
// states and the footprint trail listen. It also holds the parts the animator state
// callbacks switch: the kicking leg's hit box, the indicator switch and the two leg trails.
#pragma once

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"

namespace game {

class CharacterAnimationsEvents : public eng::Component {
public:
    // The kicking leg's box collider; filled (and switched off) by CharacterPhysics when it
    // is created, switched on and off by Collider_OnOff.
    eng::Ref<eng::BoxCollider> KickCollider_Leg;
    // While positive, animator states with Indicator_Chk still switch the indicator.
    int Indicator_State = 0;
    eng::Ref<eng::SceneObject> Trail_L;  // left leg's trail effect
    eng::Ref<eng::SceneObject> Trail_R;  // right leg's trail effect

    eng::Event<> OnKickAnimationFinished;
    eng::Event<> OnWakeUpAnimationFinished;
    eng::Event<> OnBottomKickAnimationAchievedKeyFrame;
    eng::Event<> OnWinAnimationFinished;
    eng::Event<> OnLeftLegStep;
    eng::Event<> OnRightLegStep;

    // ---- animation-event receivers, each raising its event ----
    void KickAnimationFinished();
    void WakeUpAnimationFinished();
    void BottomKickAnimationAchievedKeyFrame();
    void WinAnimationFinished();
    void LeftLegOnGround();
    void RightLegOnGround();
    // Left step first. Also called by the move state on entry: a run starts with both feet
    // on the ground.
    void BothLegOnGround();

    static void Describe(eng::Fields<CharacterAnimationsEvents>& f) {
        using C = CharacterAnimationsEvents;
        f.Field("KickCollider_Leg", &C::KickCollider_Leg)
            .Field("Indicator_State", &C::Indicator_State)
            .Field("Trail_L", &C::Trail_L)
            .Field("Trail_R", &C::Trail_R)
            .Method("KickAnimationFinished", &C::KickAnimationFinished)
            .Method("WakeUpAnimationFinished", &C::WakeUpAnimationFinished)
            .Method("BottomKickAnimationAchievedKeyFrame", &C::BottomKickAnimationAchievedKeyFrame)
            .Method("WinAnimationFinished", &C::WinAnimationFinished)
            .Method("LeftLegOnGround", &C::LeftLegOnGround)
            .Method("RightLegOnGround", &C::RightLegOnGround)
            .Method("BothLegOnGround", &C::BothLegOnGround);
    }
};

}  // namespace game
