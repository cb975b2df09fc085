/*
 * Switches a block between carried and free. A collision with a standing character leads to
 * SetOwner, which freezes the body and puts the block on that character's stack. Throw and Free
 * only raise flags; the next OnPhysicsStep detaches the block, restores its body and applies an
 * impulse. Until that step hasOwner_ keeps its value, so a carried block goes on ignoring
 * collisions.
 */
#include "game/arena/block.h"

#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "game/arena/fence.h"
#include "game/characters/character.h"
#include "game/flow/game_settings.h"

namespace game {

namespace {

constexpr float kCarriedMass = 0.0001f;
constexpr float kFreeMass = 1.0f;

// A collision reported without contacts gives the zero vector, so the push scaled by it is zero
// and contacts[0] is not read.
eng::Vec3 FirstNormal(const eng::Collision& collision) {
    return collision.contacts.empty() ? eng::Vec3{} : collision.contacts[0].normal;
}

}  // namespace

// ---------------------------------------------------------------- BlockAnimationEvents

void BlockAnimationEvents::JumpAnimationEnd() { OnJumpAnimationFinished.Raise(); }

// ---------------------------------------------------------------- Block

float Block::speed() const {
    eng::RigidBody* b = body.get();
    return b ? b->Velocity().Magnitude() : 0.0f;
}

float Block::pushForce() const {
    GameSettings* s = GameSettings::instance();
    return s ? s->blockPushForce : 0.0f;
}

// A null character still marks the block as owned and freezes it; it just joins no stack.
void Block::SetOwner(Character* character) {
    hasOwner_ = true;
    if (eng::RigidBody* b = body.get()) {
        b->SetConstraints(eng::Constraints::FreezeAll);
        b->SetMass(kCarriedMass);
    }
    if (character) character->AddBlock(this);
}

void Block::Throw(eng::Vec3 position, eng::Vec3 aim) {
    throwOrigin = position;
    throwDirection = aim;
    thrown = true;
    releasePending = true;
}

void Block::Free() { releasePending = true; }

void Block::JumpOnStack() {
    jumping_ = true;
    if (eng::Animator* a = animator.get()) a->SetTrigger(jumpTriggerHash);
}

void Block::SetColor(const std::shared_ptr<eng::Material>& material) {
    if (eng::MeshRenderer* r = meshRenderer.get()) r->SetMaterial(0, material);
}

void Block::SetEnvironment(const std::string& /*environment*/) { SetColor(defaultSkyColor); }

void Block::OnCreate() {
    body = GetComponent<eng::RigidBody>();
    settings = GameSettings::instance();
    if (BlockAnimationEvents* e = events.get()) e->OnJumpAnimationFinished.Subscribe(this, &Block::HandleJumpFinished);
}

void Block::OnPhysicsStep() {
    if (!releasePending) return;
    eng::RigidBody* b = body.get();

    hasOwner_ = false;
    eng::Transform& t = transform();
    // The parent goes first, so the scale of one set next is no longer multiplied by a carrier's
    // scale.
    t.SetParent(nullptr, true);
    t.SetLocalScale(eng::Vec3::One());
    if (b) b->SetConstraints(eng::Constraints::None);
    // A block lying free shows the template's released look; a template without one falls
    // back to the block's own free colour rather than keeping its carrier's colour.
    SetColor(releasedMaterial ? releasedMaterial : defaultSkyColor);
    releasePending = false;
    // The mass must be back before the impulse below: an impulse changes speed by force over mass,
    // so at 0.0001 the same push would give 10000 times the speed it gives at 1.
    if (b) b->SetMass(kFreeMass);

    if (thrown) {
        // The throw starts one full aim length ahead of its origin: origin (0, 1, 0) with aim (0,
        // 0, 2) starts at (0, 1, 2), and the impulse is (0, 0, 2) times blockThrowForce.
        t.SetPosition(throwOrigin + throwDirection);
        if (b && settings) b->AddForce(throwDirection * settings->blockThrowForce, eng::ForceMode::Impulse);
        thrown = false;
    } else {
        eng::Vec3 direction = eng::Random::OnUnitSphere();
        if (b && settings) b->AddForce(direction * settings->stackDestroyForce, eng::ForceMode::Impulse);
    }
}

void Block::OnCollisionBegin(const eng::Collision& collision) {
    // Keeps a carried block from being added to a second stack, or to the same one twice.
    if (hasOwner_) return;
    eng::SceneObject* other = collision.otherBodyObject ? collision.otherBodyObject : collision.otherObject;
    if (!other) return;

    if (other->CompareTag("Character")) {
        Character* character = other->GetComponentInParent<Character>();
        if (!character) return;
        // Three outcomes: standing and alive picks the block up, knocked down pushes it away, and
        // dead without being knocked down does nothing.
        if (character->alive() && !character->knockedDown()) {
            SetOwner(character);
        } else if (character->knockedDown()) {
            if (eng::RigidBody* b = body.get(); b && settings)
                b->AddForce(FirstNormal(collision) * settings->blockPushForce, eng::ForceMode::Impulse);
        }
    } else if (other->CompareTag("Fence")) {
        Fence* fence = other->GetComponent<Fence>();
        if (eng::RigidBody* b = body.get(); b && fence)
            b->AddForce(FirstNormal(collision) * fence->pushForce(), eng::ForceMode::Impulse);
    }
}

void Block::OnTriggerEnter(eng::Collider& other) {
    if (other.object().CompareTag("Hole")) alive_ = false;
}

void Block::HandleJumpFinished() { jumping_ = false; }

ENG_COMPONENT(Block);
ENG_COMPONENT(BlockAnimationEvents);

}  // namespace game
