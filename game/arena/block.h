// The pickable block: it lies in the arena, a character picks it up by touching it, it rides
// on the character's stack, and it is thrown off or scattered again when the character is
// kicked. BlockAnimationEvents, on the block's animated child, reports the end of the jump
// onto a stack.
//
// Object layout the character side relies on (given by the block template): child 0 is the
// animated body, which holds the crown when the block tops a stack; the first child of that
// child holds, on itself or below it, the head's mesh renderer with at least two materials
// (0: the head's colour, 1: the visor).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/animation/animator.h"
#include "engine/assets/asset_database.h"
#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"

namespace eng {
class Collider;
}

namespace game {

class Character;
class GameSettings;

// On the block's animated child: the jump clip calls JumpAnimationEnd at its end.
class BlockAnimationEvents : public eng::Component {
public:
    eng::Event<> OnJumpAnimationFinished;

    void JumpAnimationEnd();

    static void Describe(eng::Fields<BlockAnimationEvents>& f) {
        f.Method("JumpAnimationEnd", &BlockAnimationEvents::JumpAnimationEnd);
    }
};

// On the block object itself, next to its rigid body and collider (tag "Block").
class Block : public eng::Component {
public:
    static constexpr uint32_t jumpTriggerHash = eng::Animator::StringToHash("Jump");

    // ---- set on the block template ----
    std::shared_ptr<eng::Material> defaultSkyColor;  // colour when not on a character
    eng::Ref<eng::Animator> animator;                // plays "Jump"
    eng::Ref<BlockAnimationEvents> events;           // on the animated child
    eng::Ref<eng::MeshRenderer> meshRenderer;        // takes the block's colour material

    // ---- run-time state ----
    eng::Ref<eng::RigidBody> body;  // own body, taken at creation
    eng::Vec3 throwOrigin{};        // world start point of a pending throw
    eng::Vec3 throwDirection{};     // direction of a pending throw, used with its full length
    bool thrown = false;            // the pending release is a throw, not a scatter
    bool releasePending = false;    // a release runs at the next physics step
    GameSettings* settings = nullptr;
    // What a released block shows. Nothing in the game sets it; the block template may.
    std::shared_ptr<eng::Material> releasedMaterial;

    // ---- read-only properties ----
    bool hasOwner() const { return hasOwner_; }
    bool alive() const { return alive_; }      // false for good once it entered a "Hole"
    bool jumping() const { return jumping_; }  // from JumpOnStack to the end of the jump clip
    float speed() const;
    float pushForce() const;                   // the same for every block, read at each call

    // ---- operations ----
    // The block rides frozen and almost massless; it joins the character's stack last.
    void SetOwner(Character* character);
    // `aim` carries the throw's strength in its length. The throw is only recorded here; it
    // happens at the next physics step.
    void Throw(eng::Vec3 position, eng::Vec3 aim);
    // Also deferred to the next physics step: a scatter, unless a throw is pending too.
    void Free();
    void JumpOnStack();
    void SetColor(const std::shared_ptr<eng::Material>& material);
    // The environment id is ignored: a block always takes defaultSkyColor.
    void SetEnvironment(const std::string& environment);

    // ---- engine hooks ----
    void OnCreate() override;
    void OnPhysicsStep() override;  // the deferred release
    // A free block joins a standing character, and bounces off a lying one or a fence.
    void OnCollisionBegin(const eng::Collision& collision) override;
    void OnTriggerEnter(eng::Collider& other) override;

    static void Describe(eng::Fields<Block>& f) {
        f.Field("defaultSkyColor", &Block::defaultSkyColor)
            .Field("animator", &Block::animator)
            .Field("events", &Block::events)
            .Field("meshRenderer", &Block::meshRenderer)
            .Field("releasedMaterial", &Block::releasedMaterial);
    }

private:
    void HandleJumpFinished();

    bool hasOwner_ = false;
    bool alive_ = true;
    bool jumping_ = false;
};

}  // namespace game
