/*
 * Keeps the carried blocks as a chain of parented objects, each hung from the one below, so
 * tilting one carries along those above it. Fill makes blocks and gives them an owner; Push enters
 * a block, still hidden, in both `blocks` and `pendingJumps`, and BlockJumpRoutine then shows the
 * queue in order. Pop and Clear take blocks out of both lists and change their look through
 * SetVisor before calling Throw or Free. OnFrame lays the column out again and then advances the
 * sway angle, which the next frame applies.
 */
#include "game/character_parts/character_blocks_stack.h"

#include <algorithm>

#include "engine/assets/instantiate.h"
#include "engine/core/time.h"
#include "game/characters/character.h"
#include "game/flow/game_settings.h"

namespace game {

namespace {

// The bottom block hangs straight from the stack's object, whose frame is scaled with the
// character model; this brings it back to the block's own size.
constexpr eng::Vec3 kBottomBlockScale{0.019809f, 0.017874f, 0.02236716f};
// Seconds between two jumps when there are no game settings.
constexpr float kDefaultJumpDelay = 0.1f;

// Main colour and emission of `from` onto `to`; either missing: nothing.
void CopyLook(const std::shared_ptr<eng::Material>& to, const std::shared_ptr<eng::Material>& from) {
    if (!to || !from) return;
    // Writes into the material `to` points at, so each renderer sharing that material changes with
    // it.
    to->color = from->color;
    to->SetColor("_EmissionColor", from->GetColor("_EmissionColor"));
}

}  // namespace

int CharacterBlocksStack::count() const { return static_cast<int>(blocks.size()); }

Block* CharacterBlocksStack::top() const { return blocks.empty() ? nullptr : blocks.back().get(); }

void CharacterBlocksStack::color(const std::shared_ptr<eng::Material>& material) { blockMaterial = material; }

void CharacterBlocksStack::SetEnvironment(const std::string& env) { environment = env; }

void CharacterBlocksStack::ActivateBend() { bendActive = true; }

void CharacterBlocksStack::Push(Block* block) {
    if (!block) return;
    eng::Transform& t = block->transform();
    Block* below = top();
    if (below) {
        // Scale one under the block below inherits that block's size, so kBottomBlockScale enters
        // the chain just once, at its foot.
        t.SetParent(&below->transform(), false);
        t.SetLocalPosition(settings ? settings->BlocksSpawn_Offset : eng::Vec3{});
        t.SetLocalScale(eng::Vec3::One());
    } else {
        t.SetParent(&transform(), false);
        t.SetLocalPosition(eng::Vec3::Zero());
        t.SetLocalScale(kBottomBlockScale);
    }
    t.SetLocalRotation(eng::Quat::Identity());
    // Taken before the block is added, so the name is its index from the bottom: "0" for the
    // first, "1" for the next.
    block->object().SetName(std::to_string(blocks.size()));

    block->SetColor(blockMaterial);
    SetVisor(&block->object(), false);
    block->object().SetActive(false);

    pendingJumps.emplace_back(block);
    blocks.emplace_back(block);
    if (object().ActiveInHierarchy() && pendingJumps.size() == 1) StartBlockJumps();
}

void CharacterBlocksStack::Pop(eng::Vec3 throwDirection) {
    if (blocks.empty()) return;
    eng::Ref<Block> thrownBlock = blocks.back();
    blocks.pop_back();
    Block* block = thrownBlock.get();
    if (!block) return;

    SetVisor(&block->object(), true);
    // A block thrown before its turn must leave the queue too, or the jump routine would later
    // show it and make it jump onto a stack it has left.
    auto waiting = std::find(pendingJumps.begin(), pendingJumps.end(), thrownBlock);
    if (waiting != pendingJumps.end()) pendingJumps.erase(waiting);

    eng::SceneObject* from = throwOrigin ? throwOrigin.get() : &object();
    block->Throw(from->transform().Position(), throwDirection);
}

void CharacterBlocksStack::Clear() {
    while (!blocks.empty()) {
        eng::Ref<Block> released = blocks.back();
        blocks.pop_back();
        if (Block* block = released.get()) {
            SetVisor(&block->object(), true);
            block->Free();
        }
    }
    pendingJumps.clear();
}

// Zero or a negative amount makes nothing. The environment is set before the owner, because
// SetOwner is the step that hands the block over.
void CharacterBlocksStack::Fill(int amount) {
    for (int i = 0; i < amount; ++i) {
        Block* prefab = blockPrefab.get();
        Character* owner = character.get();
        if (!prefab || !owner) return;
        Block* block = eng::Instantiate(prefab);
        if (!block) return;
        block->SetEnvironment(environment);
        block->SetOwner(owner);
    }
}

// The settings are looked up once and may be null; the column then has no offset between blocks,
// uses the default jump delay and doesn't sway.
void CharacterBlocksStack::OnCreate() {
    character = GetComponentInParent<Character>();
    settings = GameSettings::instance();
}

void CharacterBlocksStack::OnEnable() {
    if (pendingJumps.size() == 1) StartBlockJumps();
}

void CharacterBlocksStack::OnFrame() {
    const int n = count();
    // A single block stays upright even after ActivateBend.
    const bool swaying = n != 1 && bendActive;
    const eng::Vec3 offset = settings ? settings->BlocksSpawn_Offset : eng::Vec3{};

    // Each block hangs from the one below it, so the same local tilt on every block makes
    // the column lean more towards its top.
    for (int i = 0; i < n; ++i) {
        Block* block = blocks[size_t(i)].get();
        if (!block) continue;
        eng::Transform& t = block->transform();
        t.SetLocalPosition(i == 0 ? eng::Vec3::Zero() : offset);
        if (swaying) {
            // The tilts add up along the chain: at 2 degrees, the fifth block leans 10 degrees
            // against the stack's object.
            t.SetLocalRotation(eng::Quat::AngleAxis(bendAngle, eng::Vec3::Forward()));
        } else {
            bendAngle = 0.0f;
            t.SetLocalRotation(eng::Quat::Identity());
        }
    }

    if (n == 0 || !bendActive || !settings) {
        bendAngle = 0.0f;
        return;
    }

    // Blocks beyond the limit make the sway narrower and slower, down to the minimum values. With
    // a limit of 5 and an angle decrease of 2, 8 blocks give over = 3 and take 6 degrees off the
    // maximum angle.
    const int over = n - settings->bendBlocksLimits;
    const float maxAngle = std::max(
        settings->stackMinBendAngle, settings->stackMaxBendAngle - (over > 0 ? settings->bendMaxAngleDecrease * float(over) : 0.0f));
    const float speed = std::max(
        settings->stackMinBendSpeed, settings->stackMaxBendSpeed - (over > 0 ? settings->bendSpeedDecrease * float(over) : 0.0f));

    bendAngle += speed * bendDirection * eng::Time::Delta();
    // The direction is set by side, not flipped. If added blocks lower the limit and the angle
    // stays outside it for several frames, it still keeps moving back towards the middle.
    if (bendAngle >= maxAngle) bendDirection = -1.0f;
    else if (bendAngle <= -maxAngle) bendDirection = 1.0f;
}

void CharacterBlocksStack::SetVisor(eng::SceneObject* block, bool released) {
    if (!block) return;
    // Relies on the block's hierarchy: the head is the first mesh renderer found from the first
    // child of the block's first child. If a level is missing, the look stays as it is.
    eng::SceneObject* body = block->Child(0);
    eng::SceneObject* holder = body ? body->Child(0) : nullptr;
    eng::MeshRenderer* head = holder ? holder->GetComponentInChildren<eng::MeshRenderer>() : nullptr;
    block_Head = head;
    if (!head) return;

    head->SetMaterial(0, blockMaterial);
    if (released) {
        // The head goes white on its own copy: the owner's colour material is shared by every
        // block of the stack and by the character itself.
        std::shared_ptr<eng::Material> ownHead = blockMaterial ? blockMaterial->Clone() : nullptr;
        // The copy must be in the slot before its colours change; with no blockMaterial there is
        // no copy, and CopyLook does nothing.
        head->SetMaterial(0, ownHead);
        CopyLook(ownHead, settings ? settings->VizorWhite : nullptr);
        const auto& materials = head->Materials();
        if (materials.size() > 1) CopyLook(materials[1], settings ? settings->VizorBlack : nullptr);
    } else {
        const auto& materials = head->Materials();
        if (materials.size() > 1) CopyLook(materials[1], settings ? settings->VizorDef : nullptr);
    }
}

void CharacterBlocksStack::StartBlockJumps() { StartRoutine(BlockJumpRoutine()); }

eng::Routine CharacterBlocksStack::BlockJumpRoutine() {
    eng::Ref<Block> jumpingBlock;
    while (!pendingJumps.empty()) {
        jumpingBlock = pendingJumps.front();
        if (Block* block = jumpingBlock.get()) {
            block->object().SetActive(true);
            block->JumpOnStack();
        }
        // The shown block stays at the queue's head during the wait, so a Push meanwhile brings
        // the size to 2 and starts no second routine.
        co_await eng::WaitSeconds(settings ? settings->blockJumpDelay : kDefaultJumpDelay);
        // The block may have been thrown off meanwhile; then the queue's head is someone else's.
        if (!pendingJumps.empty() && pendingJumps.front() == jumpingBlock) pendingJumps.pop_front();
        jumpingBlock.Reset();
    }
}

ENG_COMPONENT(CharacterBlocksStack);

}  // namespace game
