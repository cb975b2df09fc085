/*
 * Ties a fighter's parts together: physics for activity and falls, the block stack for height and
 * kick strength, and the crown, name and colours for its looks. OnCreate must run first, since it
 * fetches the physics and settings and notes the crown's first parent. Each change to the stack
 * then follows one path: alter the stack, move the crown, raise OnHeightChanged. A fall travels
 * from the physics event through HandleFallenDown to this class's own OnFallenDown.
 */
#include "game/characters/character.h"

#include "engine/core/engine.h"
#include "game/arena/block.h"
#include "game/character_parts/character_appearance.h"
#include "game/character_parts/user_character.h"
#include "game/characters/character_physics.h"
#include "game/flow/game_settings.h"

namespace game {

// Follows the physics' attackAllowed; a character without physics counts as not alive.
bool Character::alive() const {
    CharacterPhysics* p = physics();
    return p && p->attackAllowed();
}

bool Character::knockedDown() const {
    CharacterPhysics* p = physics();
    return p && p->knockedDown();
}

eng::Vec3 Character::velocity() const {
    CharacterPhysics* p = physics();
    return p ? p->velocity() : eng::Vec3{};
}

// The character itself counts as one, so the height is 1 with an empty or absent stack.
int Character::height() const { return (blocksStack ? blocksStack->count() : 0) + 1; }

float Character::kickForce() const {
    const float bonus = gameSettings_ ? gameSettings_->characterKickBonusForBlocks : 0.0f;
    // Each carried block adds the same share of the base power: base 10, three blocks and a bonus
    // of 0.1 give 10 + 30 * 0.1 = 13.
    return baseKickPower + (baseKickPower * float(height() - 1)) * bonus;
}

bool Character::isCrownVisible() const { return crown && crown->ActiveSelf(); }

void Character::SetName(const std::string& name) {
    if (characterName) characterName->Set(name);
}

void Character::ShowName(bool show) {
    if (characterName) characterName->object().SetActive(show);
}

void Character::ShowEyes(bool show) {
    if (characterEyes) characterEyes->SetActive(show);
}

void Character::ShowCrown(bool show) {
    if (crown) crown->SetActive(show);
}

void Character::SetColor(const std::shared_ptr<eng::Material>& material) {
    if (head) head->SetMaterial(0, material);
    if (bag) bag->SetMaterial(0, material);
    if (blocksStack) blocksStack->color(material);
    // The two renderers are looked up on first use under the stack's parent. Until both are found,
    // neither is painted here and the search is repeated at the next colour change.
    if ((!block_bag || !block_Head) && blocksStack) SetupBlockHead(blocksStack->object().Parent());
    if (block_Head && block_bag) {
        block_bag->SetMaterial(0, material);
        block_Head->SetMaterial(0, material);
    }
}

void Character::SetEnvironment(const std::string& environment) {
    if (appearance) appearance->SetEnvironment(environment);
    if (blocksStack) blocksStack->SetEnvironment(environment);
}

bool Character::SetupBlockHead(eng::SceneObject* root) {
    if (!root) return false;
    block_Head = root->GetComponentInChildren<eng::SkinnedMeshRenderer>();
    block_bag = root->GetComponentInChildren<eng::MeshRenderer>();
    return block_Head && block_bag;
}

void Character::LetMove() {
    if (CharacterPhysics* p = physics()) p->SetActivity(Activity::Move);
    // From here on AddBlock shows the power label; blocks added earlier raise the height without
    // it.
    isMoveAllowed = true;
    if (blocksStack) blocksStack->ActivateBend();
}

void Character::IncreaseVictims(int power) {
    // Counts one victim per call whatever the power; the blocks gained come from the settings, not
    // from power.
    victimsTotal_ += 1;
    if (CharacterPhysics* p = physics()) p->AddPower(power);
    if (blocksStack && gameSettings_) blocksStack->Fill(gameSettings_->blocksForKill);
}

void Character::FillStack(int amount) {
    if (blocksStack) blocksStack->Fill(amount);
}

void Character::ContinueAfterWin() {
    if (CharacterPhysics* p = physics()) p->ContinueAfterWin();
}

void Character::AddBlock(Block* block) {
    if (!block) return;
    blocksStack->Push(block);
    // The crown rides on the block's first child if it has one, otherwise on the block itself.
    eng::SceneObject* body = block->object().Child(0);
    PlaceCrown(body ? body : &block->object());
    if (isMoveAllowed && victimAddedAnimation) victimAddedAnimation->Show(1);
    // Raised last, so listeners find the stack and the crown already updated.
    OnHeightChanged.Raise();
}

void Character::ThrowBlock(eng::Vec3 throwDirection) {
    blocksStack->Pop(throwDirection);
    // Read after the pop, so this is the block now on top. The crown must move to it, or back to
    // its first parent when none is left, or it would stay attached to the thrown block.
    Block* top = blocksStack->top();
    eng::SceneObject* body = top ? top->object().Child(0) : nullptr;
    PlaceCrown(top ? (body ? body : &top->object()) : crownParent.get());
    OnHeightChanged.Raise();
}

void Character::RemoveAllBlocks() {
    blocksStack->Clear();
    PlaceCrown(crownParent.get());
    OnHeightChanged.Raise();
}

void Character::RemoveFromLevel() {
    if (characterName) eng::Destroy(&characterName->object());
    eng::Destroy(&object());
}

void Character::OnCreate() {
    appearance = GetComponent<CharacterAppearance>();
    physics_ = GetComponent<CharacterPhysics>();
    // HandleFallenDown is virtual, so a derived class's override runs when the physics reports the
    // fall.
    if (physics_) physics_->OnFallenDown.Subscribe(this, &Character::HandleFallenDown);
    gameSettings_ = GameSettings::instance();
    // Must be noted before any block is added, because AddBlock moves the crown to another parent.
    if (crown) crownParent = crown->Parent();
    if (gameSettings_) {
        crownLocalPosition = gameSettings_->Crown_Pos;
        crownLocalScale = gameSettings_->Crown_Scale;
    }
    ShowName(false);
    if (gameSettings_) {
        // The object's real type selects the starting power: UserCharacter and classes derived
        // from it get the player's value, all others the bot's.
        baseKickPower = dynamic_cast<const UserCharacter*>(this) ? gameSettings_->userCharacterInitialKickPower
                                                                 : gameSettings_->botCharacterInitialKickPower;
    }
}

void Character::HandleFallenDown(int carriedBlocks) { OnFallenDown.Raise(this, carriedBlocks); }

void Character::SetWinner() {
    if (CharacterPhysics* p = physics()) p->SetWinner();
}

void Character::PlaceCrown(eng::SceneObject* parent) {
    if (!crown) return;
    eng::Transform& t = crown->transform();
    t.SetParent(parent ? &parent->transform() : nullptr, true);
    // Scale and position are relative to the parent, so they are set after the parent changes; the
    // crown then has the same local offset on a block as on its first parent.
    t.SetLocalScale(crownLocalScale);
    t.SetLocalPosition(crownLocalPosition);
}

}  // namespace game
