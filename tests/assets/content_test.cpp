// The game's content: the arena scene and the prefabs it places, loaded from the repository's
// assets, checked for the layout the game's code relies on (names, tags, layers, references,
// the character's markers and kicking leg, the block's child layout, the animator's parameters,
// states and key-frame events, the floor, the falls and the water), and played for a little
// to see the animator states, the kick's hit box, the footprints and the stack do their part.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/animation/animator_controller.h"
#include "engine/assets/asset_database.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "engine/render/effects.h"
#include "engine/render/renderer.h"
#include "engine/ui/event_system.h"
#include "engine/ui/world_text_label.h"
#include "game/arena/block.h"
#include "game/arena/fence.h"
#include "game/arena/fence_rotator.h"
#include "game/arena/step.h"
#include "game/bots/bots_spawner.h"
#include "game/character_parts/character_animations_events.h"
#include "game/character_parts/character_appearance.h"
#include "game/character_parts/character_blocks_stack.h"
#include "game/character_parts/character_eyes.h"
#include "game/character_parts/character_name.h"
#include "game/character_parts/character_trail.h"
#include "game/character_parts/kick_leg.h"
#include "game/character_parts/touch_handler.h"
#include "game/character_parts/user_character.h"
#include "game/character_parts/user_character_input.h"
#include "platform/prefs/pref_store.h"
#include "support/saved_prefs.h"
#include "game/character_parts/user_character_kick.h"
#include "game/character_parts/victim_added_animation.h"
#include "game/characters/bot_character.h"
#include "game/characters/character.h"
#include "game/characters/character_input.h"
#include "game/characters/character_physics.h"
#include "game/flow/game_settings.h"
#include "game/characters/states/kick_state.h"
#include "game/characters/states/move_state.h"
#include "game/characters/states/pushed_state.h"
#include "support/arena_play.h"
#include "support/harness.h"

namespace {

using eng::SceneObject;
using eng::Vec3;

constexpr float kTol = 0.02f;

// The object at a relative path of child names ("Rig/Body/Arm_L"); "" is the object itself.
SceneObject* FindPath(SceneObject* from, const std::string& path) {
    return from->FindDescendant(path);
}

bool IsUnder(const SceneObject* o, const SceneObject* root) {
    for (const SceneObject* p = o; p; p = p->Parent())
        if (p == root) return true;
    return false;
}

template <class T> std::vector<T*> AllUnder(SceneObject* root) {
    std::vector<T*> out;
    root->GetComponentsInChildren<T>(out, true);
    return out;
}

float Top(const eng::Collider& c) {
    Vec3 lo, hi;
    c.WorldBounds(lo, hi);
    return hi.y;
}

bool Contains(const eng::Collider& c, Vec3 p) {
    Vec3 lo, hi;
    c.WorldBounds(lo, hi);
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

// Counts raises of an event without arguments.
// An input that never steers: the character keeps running the way it faces.
class HeadingKept final : public game::CharacterInput {
public:
    Vec3 movingDirection() override { return Vec3::Zero(); }
    void Clear() override {}
};

struct Counter {
    std::vector<std::string>* log = nullptr;
    std::string name;
    int n = 0;
    void Hook(eng::Event<>& e) {
        e.SubscribeFn([this] {
            ++n;
            if (log) log->push_back(name);
        });
    }
};

class GameContent : public ::testing::Test {
protected:
    GameContent() { game::GameSettings::ForgetInstance(); }
    ~GameContent() override { game::GameSettings::ForgetInstance(); }

    void SetUp() override {
        // The arena with its water: the sky's fog has a test of its own.
        prefs->SetString("ENV", "water");
        ASSERT_TRUE(world.engine.LoadSceneNow("Level01_ARENA"));
        // The scene as laid out, everyone standing: the match that starts play is played in
        // its own tests.
        ASSERT_EQ(test::ArenaPlayer(world.engine).RemoveMatch(), 1);
        world.RunFrames(1);
        // The bots come in and the blocks are scattered as for a match, and nobody moves yet.
        auto* spawner = world.engine.FindFirst<game::BotsSpawner>();
        ASSERT_NE(spawner, nullptr);
        spawner->SpawnBots();
        ASSERT_TRUE(world.RunUntil([&] {
            return spawner->releasedBots.size() == spawner->bots.size() &&
                   int(All<game::Block>().size()) >= game::GameSettings::instance()->maxBlockAtArena;
        }, 150));
        world.RunFrames(2);
        for (auto* c : world.engine.FindAll<game::Character>()) characters.push_back(c);
        for (auto* c : characters)
            if (auto* u = dynamic_cast<game::UserCharacter*>(c)) player = u;
        ASSERT_NE(player, nullptr) << "the arena holds the player's character";
    }

    template <class T> std::vector<T*> All() { return world.engine.FindAll<T>(); }

    std::vector<eng::Collider*> TaggedColliders(const std::string& tag) {
        std::vector<eng::Collider*> out;
        for (auto* c : All<eng::Collider>())
            if (c->object().CompareTag(tag)) out.push_back(c);
        return out;
    }

    eng::Animator* AnimatorOf(game::Character* c) { return c->object().Child(0)->GetComponent<eng::Animator>(); }
    game::CharacterAnimationsEvents* EventsOf(game::Character* c) {
        return c->object().Child(0)->GetComponent<game::CharacterAnimationsEvents>();
    }

    // Runs until the animator is in `state` (true) or the frames run out.
    bool ReachState(eng::Animator* a, const char* state, int frames = 10) {
        return world.RunUntil([&] { return a->IsInState(state); }, frames);
    }

    test::SavedPrefs prefs;
    test::LogCapture log;  // before the world, so that the load's lines are captured
    test::World world{ARENA_SOURCE_ASSETS, double(eng::Time::FixedDelta())};
    std::vector<game::Character*> characters;
    game::UserCharacter* player = nullptr;
};

// ---------------------------------------------------------------- loading

TEST_F(GameContent, ArenaLoadsAndRunsWithoutErrorsOrWarnings) {
    std::vector<std::pair<eng::Transform*, Vec3>> placed;
    for (auto* b : All<game::Block>()) placed.emplace_back(&b->transform(), b->transform().Position());
    for (auto* c : characters) placed.emplace_back(&c->transform(), c->transform().Position());
    world.RunFrames(150);  // 3 s
    // Everything placed stands on the floor and stays put: nothing over a gap, nothing stuck
    // in a fence or in another thing.
    for (auto [t, p] : placed) EXPECT_LT(eng::Distance(t->Position(), p), 0.03f) << t->object().Name();
    for (auto* c : characters) EXPECT_TRUE(c->alive()) << c->object().Name();
    for (const auto& line : log.lines)
        EXPECT_LT(int(line.level), int(eng::LogLevel::Warning)) << line.text;
    EXPECT_EQ(All<game::UserCharacter>().size(), 1u);
    EXPECT_GE(characters.size(), 2u) << "bots stand in the arena as well";
    EXPECT_EQ(All<game::TouchHandler>().size(), 1u);
    EXPECT_EQ(All<eng::EventSystem>().size(), 1u);
    EXPECT_EQ(All<eng::Camera>().size(), 1u);
    ASSERT_EQ(All<eng::DirectionalLight>().size(), 1u);
    EXPECT_TRUE(All<eng::DirectionalLight>()[0]->shadows);
    EXPECT_EQ(All<eng::RenderSettings>().size(), 1u);
    EXPECT_GE(All<game::Block>().size(), 25u);
}

// ---------------------------------------------------------------- characters

// What every character, the player's and the bots', must hold.
void CheckCharacter(game::Character* c, bool user) {
    SceneObject& root = c->object();
    SCOPED_TRACE(root.Name());
    EXPECT_EQ(root.Name().find("User") != std::string::npos, user) << "only the player's object name holds \"User\"";
    EXPECT_EQ(root.Tag(), "Character");
    EXPECT_EQ(root.Layer(), eng::Layers::NameToLayer("Character"));
    EXPECT_NEAR(root.transform().Position().y, 0.0f, 0.05f) << "the pivot is at the feet, on the floor";

    // The body: one solid capsule on the root, the only collider on the layer "Character".
    auto* capsule = root.GetComponent<eng::CapsuleCollider>();
    ASSERT_NE(capsule, nullptr);
    EXPECT_FALSE(capsule->isTrigger);
    EXPECT_FLOAT_EQ(capsule->radius, 0.3f);
    EXPECT_FLOAT_EQ(capsule->height, 1.2f);
    EXPECT_EQ(capsule->center, Vec3(0, 0.6f, 0));
    for (auto* col : AllUnder<eng::Collider>(&root)) {
        if (col == capsule) continue;
        EXPECT_NE(col->LayerOf(), root.Layer()) << col->object().Name() << " would be seen by the eyes";
    }
    auto* body = root.GetComponent<eng::RigidBody>();
    ASSERT_NE(body, nullptr);
    EXPECT_FLOAT_EQ(body->Mass(), 1.0f);
    EXPECT_EQ(body->Constraints(), 80);
    EXPECT_TRUE(body->neverSleep);
    EXPECT_FALSE(body->IsKinematic());

    auto* physics = root.GetComponent<game::CharacterPhysics>();
    ASSERT_NE(physics, nullptr);
    EXPECT_EQ(c->physics(), physics);
    EXPECT_NE(root.GetComponent<game::CharacterEyes>(), nullptr);
    EXPECT_NE(root.GetComponent<game::CharacterAppearance>(), nullptr);
    EXPECT_EQ(root.GetComponent<game::UserCharacterInput>() != nullptr, user);
    EXPECT_EQ(root.GetComponent<game::UserCharacterKick>() != nullptr, user);
    EXPECT_EQ(root.GetComponent<game::BotCharacter>() != nullptr, !user);

    // The animated model: the first child, with the animator and the events receiver.
    SceneObject* model = root.Child(0);
    ASSERT_NE(model, nullptr);
    auto* animator = model->GetComponent<eng::Animator>();
    auto* events = model->GetComponent<game::CharacterAnimationsEvents>();
    ASSERT_NE(animator, nullptr);
    ASSERT_NE(events, nullptr);
    ASSERT_NE(animator->controller, nullptr);
    EXPECT_EQ(physics->animator.get(), animator);
    EXPECT_EQ(physics->animationsEvents.get(), events);
    ASSERT_TRUE(events->Trail_L && events->Trail_R);
    EXPECT_NE(events->Trail_L.get(), events->Trail_R.get());
    EXPECT_NE(events->Trail_L->GetComponent<eng::TrailRenderer>(), nullptr);
    EXPECT_NE(events->Trail_R->GetComponent<eng::TrailRenderer>(), nullptr);
    if (events->Indicator_State > 0) {
        SceneObject* indicator = model->FindChild("Indicator");
        ASSERT_NE(indicator, nullptr) << "an indicator switched by the animator states";
        EXPECT_NE(indicator->GetComponent<eng::MeshRenderer>(), nullptr);
    }

    // origin: a direct child at the body's centre, turned so its right axis is the body's left.
    SceneObject* origin = root.FindChild("origin");
    ASSERT_NE(origin, nullptr);
    EXPECT_EQ(physics->origin.get(), origin);
    EXPECT_EQ(root.GetComponent<game::CharacterEyes>()->origin.get(), origin);
    const eng::Transform& rt = root.transform();
    EXPECT_NEAR(eng::Dot(origin->transform().Right(), rt.Right()), -1.0f, 1e-4f);
    EXPECT_NEAR(eng::Dot(origin->transform().Up(), rt.Up()), 1.0f, 1e-4f);
    EXPECT_NEAR(origin->transform().Position().y - rt.Position().y, 0.6f, 0.1f);

    // The stand-up anchors: lb/rb turn about the body's up, lf/rf push along its forward;
    // the r anchors lie on the side of the right axis (the side that is up when it is taken).
    struct Anchor { SceneObject* o; float side; };
    for (auto [o, side] : {Anchor{physics->lb.get(), -1}, Anchor{physics->rb.get(), 1}, Anchor{physics->lf.get(), -1},
                           Anchor{physics->rf.get(), 1}}) {
        ASSERT_NE(o, nullptr);
        ASSERT_TRUE(IsUnder(o, &root));
        EXPECT_NEAR(eng::Dot(o->transform().Up(), rt.Up()), 1.0f, 1e-4f) << o->Name();
        EXPECT_NEAR(eng::Dot(o->transform().Forward(), rt.Forward()), 1.0f, 1e-4f) << o->Name();
        EXPECT_GT(side * eng::Dot(o->transform().Position() - rt.Position(), rt.Right()), 0.05f) << o->Name();
    }

    // The kicking leg: one kickLeg, under the model, with a box trigger tagged "Leg", off.
    auto legs = AllUnder<game::kickLeg>(&root);
    ASSERT_EQ(legs.size(), 1u);
    SceneObject& leg = legs[0]->object();
    EXPECT_TRUE(IsUnder(&leg, model)) << "the kick clip swings it";
    EXPECT_EQ(leg.Tag(), "Leg");
    auto* box = leg.GetComponent<eng::BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isTrigger);
    // Foot-sized across, and long along the leg: reaching past the foot, it hits the rivals the
    // kick's search picks.
    EXPECT_EQ(box->size, Vec3(0.16f, 0.16f, 1.1f));
    EXPECT_EQ(box->center, Vec3(0, 0, -0.35f));
    EXPECT_FALSE(box->Enabled()) << "switched off until a kick";
    EXPECT_EQ(events->KickCollider_Leg.get(), box);

    // The parts the character holds.
    ASSERT_NE(c->blocksStack, nullptr);
    EXPECT_TRUE(IsUnder(&c->blocksStack->object(), &root));
    ASSERT_NE(c->blocksStack->blockPrefab, nullptr) << "the stack makes blocks from the Block template";
    EXPECT_TRUE(c->blocksStack->blockPrefab->object().CompareTag("Block"));
    ASSERT_NE(c->blocksStack->throwOrigin, nullptr);
    ASSERT_NE(c->crown, nullptr);
    EXPECT_TRUE(IsUnder(c->crown.get(), &root));
    ASSERT_NE(c->characterEyes, nullptr);
    EXPECT_TRUE(IsUnder(c->characterEyes.get(), &root));
    EXPECT_TRUE(c->head && c->bag && c->block_Head && c->block_bag) << "the renderers that take the colour";
    auto* appearance = root.GetComponent<game::CharacterAppearance>();
    EXPECT_FALSE(appearance->BodyRenderers.empty());
    EXPECT_FALSE(appearance->legsRenderers.empty());
    EXPECT_FALSE(appearance->shoesRenderers.empty());
    EXPECT_TRUE(appearance->legsSkyMaterial && appearance->legsWaterMaterial && appearance->shoesSkyMaterial &&
                appearance->shoesWaterMaterial && appearance->soleSkyMaterial && appearance->soleWaterMaterial);

    // The name label: a world text label with CharacterName, hidden until the match shows it;
    // the power label with both of its texts, hidden.
    ASSERT_NE(c->characterName, nullptr);
    SceneObject& name = c->characterName->object();
    EXPECT_NE(name.GetComponent<eng::WorldTextLabel>(), nullptr);
    EXPECT_EQ(name.ActiveSelf(), !user) << "a bot's label shows from the moment it comes in";
    ASSERT_NE(c->victimAddedAnimation, nullptr);
    EXPECT_FALSE(c->victimAddedAnimation->object().ActiveSelf());
    EXPECT_TRUE(c->victimAddedAnimation->amountLabel && c->victimAddedAnimation->amountShadow);

    // The footprint ring: hidden Step objects drawn with a see-through material.
    auto* trail = root.GetComponent<game::CharacterTrail>();
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(trail->animationsEvents.get(), events);
    ASSERT_TRUE(trail->leftLeg && trail->rightLeg);
    EXPECT_NE(trail->leftLeg.get(), trail->rightLeg.get());
    EXPECT_TRUE(IsUnder(trail->leftLeg.get(), model) && IsUnder(trail->rightLeg.get(), model));
    ASSERT_GE(trail->steps.size(), 4u);
    std::set<const game::Step*> distinct;
    for (const auto& s : trail->steps) {
        ASSERT_NE(s, nullptr);
        distinct.insert(s.get());
        EXPECT_FALSE(s->object().ActiveSelf());
        auto* r = s->object().GetComponent<eng::MeshRenderer>();
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->SlotCount(), 1u);
        EXPECT_TRUE(r->sharedMaterials[0] && r->sharedMaterials[0]->Transparent());
        EXPECT_FALSE(r->castShadows);
    }
    EXPECT_EQ(distinct.size(), trail->steps.size());
}

TEST_F(GameContent, EveryCharacterHasTheLayoutTheCodeUses) {
    for (auto* c : characters) CheckCharacter(c, c == player);
}

TEST_F(GameContent, PlayerIsWiredToTheSceneAndTheCameraFollowsIt) {
    auto* handler = All<game::TouchHandler>()[0];
    auto* input = player->object().GetComponent<game::UserCharacterInput>();
    auto* kick = player->object().GetComponent<game::UserCharacterKick>();
    EXPECT_EQ(input->touchHandler.get(), handler);
    EXPECT_EQ(kick->touchHandler.get(), handler);

    auto* camera = All<eng::Camera>()[0];
    ASSERT_EQ(player->mainCamera.get(), &camera->object());
    ASSERT_NE(player->cameraTarget, nullptr);
    EXPECT_TRUE(IsUnder(player->cameraTarget.get(), &player->object()));
    // The follow step keeps the camera at the target + (0, K, -K); turned (45, 0, 0) it looks
    // straight at the target.
    const float k = game::GameSettings::instance()->CameraStart_Offset;
    const Vec3 target = player->cameraTarget->transform().Position();
    const Vec3 cam = camera->transform().Position();
    EXPECT_NEAR(eng::Distance(cam, target + Vec3(0, k, -k)), 0.0f, 0.01f);
    EXPECT_GT(eng::Dot(camera->transform().Forward(), (target - cam).Normalized()), 0.9999f);
}

TEST_F(GameContent, NameLabelsStandAboveTheirCharactersFacingTheCamera) {
    const eng::Transform& camera = All<eng::Camera>()[0]->transform();
    for (auto* c : characters) c->ShowName(true);
    world.RunFrames(1);
    for (auto* c : characters) {
        SCOPED_TRACE(c->object().Name());
        SceneObject& name = c->characterName->object();
        EXPECT_EQ(name.Parent(), nullptr) << "the label lives on its own once created";
        SceneObject* origin = c->object().FindChild("origin");
        EXPECT_EQ(c->characterName->anchor.get(), origin);
        const Vec3 o = origin->transform().Position();
        EXPECT_EQ(name.transform().Position(), Vec3(o.x, 1.4f, o.z - 0.4f));
        // Text lies in the label's XY plane and reads from behind its forward axis.
        EXPECT_GT(eng::Dot(name.transform().Forward(), camera.Forward()), 0.99f);
        EXPECT_GT(eng::Dot(name.transform().Right(), camera.Right()), 0.99f);
        EXPECT_FALSE(c->victimAddedAnimation->object().ActiveSelf());
    }
}

// ---------------------------------------------------------------- the animator

TEST_F(GameContent, CharacterControllerOffersEveryParameterAndEventTheCodeUses) {
    const eng::AnimatorController& ctrl = *AnimatorOf(player)->controller;
    struct Param { const char* name; eng::AnimParamType type; };
    for (auto [name, type] : {Param{"SpeedFactor", eng::AnimParamType::Float}, Param{"Moving", eng::AnimParamType::Bool},
                              Param{"Jerking", eng::AnimParamType::Bool}, Param{"BrakingBack", eng::AnimParamType::Bool},
                              Param{"BrakingFront", eng::AnimParamType::Bool}, Param{"BrakingLeft", eng::AnimParamType::Bool},
                              Param{"BrakingRight", eng::AnimParamType::Bool}, Param{"Dance", eng::AnimParamType::Bool},
                              Param{"Winner", eng::AnimParamType::Bool}, Param{"Kick", eng::AnimParamType::Trigger},
                              Param{"BottomKick", eng::AnimParamType::Trigger}, Param{"WakeUp", eng::AnimParamType::Trigger}}) {
        int i = ctrl.FindParameter(eng::Animator::StringToHash(name));
        ASSERT_GE(i, 0) << name;
        EXPECT_EQ(ctrl.parameters[size_t(i)].type, type) << name;
    }
    const int speedFactor = ctrl.FindParameter(eng::Animator::StringToHash("SpeedFactor"));
    EXPECT_FLOAT_EQ(ctrl.parameters[size_t(speedFactor)].defaultFloat, 1.0f);

    // Every clip's events name receivers of CharacterAnimationsEvents, and its tracks name
    // parts of both models.
    const eng::TypeInfo& receivers = eng::TypeInfoOf<game::CharacterAnimationsEvents>();
    std::vector<SceneObject*> models;
    for (auto* c : characters) models.push_back(c->object().Child(0));
    for (const auto& state : ctrl.states) {
        const eng::AnimationClip* clip = ctrl.ClipOf(state);
        ASSERT_NE(clip, nullptr) << state.name;
        for (const auto& e : clip->events) EXPECT_NE(receivers.FindMethod(e.method), nullptr) << state.name << ": " << e.method;
        for (const auto& t : clip->tracks)
            for (SceneObject* m : models) EXPECT_NE(FindPath(m, t.path), nullptr) << state.name << ": " << t.path;
    }

    auto stateNamed = [&](const char* n) -> const eng::AnimState& {
        int i = ctrl.FindState(eng::Animator::StringToHash(n));
        EXPECT_GE(i, 0) << n;
        return ctrl.states[size_t(std::max(i, 0))];
    };
    auto events = [&](const char* n) {
        std::vector<std::pair<float, std::string>> out;
        if (const eng::AnimationClip* c = ctrl.ClipOf(stateNamed(n)))
            for (const auto& e : c->events) out.emplace_back(e.time / c->length, e.method);
        return out;
    };
    using Ev = std::vector<std::pair<float, std::string>>;
    EXPECT_EQ(events("Kick"), (Ev{{1.0f, "KickAnimationFinished"}}));
    EXPECT_EQ(events("WakeUp"), (Ev{{1.0f, "WakeUpAnimationFinished"}}));
    auto bottom = events("BottomKick");
    ASSERT_EQ(bottom.size(), 2u);
    EXPECT_EQ(bottom[0].second, "BottomKickAnimationAchievedKeyFrame");
    EXPECT_LT(bottom[0].first, 1.0f);
    EXPECT_EQ(bottom[1], (std::pair<float, std::string>{1.0f, "KickAnimationFinished"}));
    EXPECT_TRUE(stateNamed("Dance").loop);
    EXPECT_EQ(events("Dance"), (Ev{{1.0f, "WinAnimationFinished"}}));
    EXPECT_TRUE(stateNamed("Run").loop);
    std::vector<std::string> steps;
    for (const auto& e : events("Run")) steps.push_back(e.second);
    EXPECT_EQ(steps, (std::vector<std::string>{"LeftLegOnGround", "RightLegOnGround"}));

    // The player's power step speeds up running and kicking.
    for (const char* n : {"Run", "Kick", "BottomKick"}) EXPECT_EQ(stateNamed(n).speedParameter, speedFactor) << n;
    // The leg's hit box is switched by the kick state only.
    for (const auto& s : ctrl.states) {
        bool switches = std::any_of(s.behaviours.begin(), s.behaviours.end(),
                                    [](const eng::StateBehaviourEntry& b) { return b.type && b.type->name == "Collider_OnOff"; });
        EXPECT_EQ(switches, s.name == "Kick") << s.name;
    }
}

TEST_F(GameContent, AnimatorStatesFollowTheParametersAndRaiseTheirEvents) {
    eng::Animator* a = AnimatorOf(player);
    game::CharacterAnimationsEvents* ev = EventsOf(player);
    std::vector<std::string> order;
    Counter wake{&order, "wake"}, win{&order, "win"}, key{&order, "key"}, kickEnd{&order, "kickEnd"};
    wake.Hook(ev->OnWakeUpAnimationFinished);
    win.Hook(ev->OnWinAnimationFinished);
    key.Hook(ev->OnBottomKickAnimationAchievedKeyFrame);
    kickEnd.Hook(ev->OnKickAnimationFinished);
    ASSERT_TRUE(a->IsInState("Idle"));

    // Knocked down, then back on the feet: the wake-up ends with its event.
    a->SetBool("Jerking", true);
    EXPECT_TRUE(ReachState(a, "Limp"));
    a->SetBool("Jerking", false);
    a->SetTrigger("WakeUp");
    EXPECT_TRUE(ReachState(a, "WakeUp"));
    EXPECT_TRUE(world.RunUntil([&] { return wake.n == 1; }, 100));
    EXPECT_TRUE(ReachState(a, "Idle"));

    // Each braking bool shows its own state while it is set.
    for (const char* b : {"BrakingBack", "BrakingFront", "BrakingLeft", "BrakingRight"}) {
        a->SetBool(b, true);
        EXPECT_TRUE(ReachState(a, b)) << b;
        a->SetBool(b, false);
        EXPECT_TRUE(ReachState(a, "Idle")) << b;
    }

    // The bottom kick hits at its key frame, then ends.
    order.clear();
    a->SetTrigger("BottomKick");
    EXPECT_TRUE(ReachState(a, "BottomKick"));
    EXPECT_TRUE(world.RunUntil([&] { return kickEnd.n == 1; }, 100));
    EXPECT_EQ(order, (std::vector<std::string>{"key", "kickEnd"}));
    EXPECT_TRUE(ReachState(a, "Idle"));

    // The win dance reports the end of every loop until it is switched off.
    a->SetBool("Dance", true);
    EXPECT_TRUE(ReachState(a, "Dance"));
    world.RunFrames(150);  // 3 s
    EXPECT_GE(win.n, 2);
    a->SetBool("Dance", false);
    EXPECT_TRUE(ReachState(a, "Idle"));
}

TEST_F(GameContent, KickSwingsTheHitBoxOutAheadWhileTheKickPlays) {
    eng::Animator* a = AnimatorOf(player);
    game::CharacterAnimationsEvents* ev = EventsOf(player);
    eng::BoxCollider* box = ev->KickCollider_Leg.get();
    ASSERT_NE(box, nullptr);
    Counter done;
    done.Hook(ev->OnKickAnimationFinished);
    const eng::Transform& root = player->transform();
    const Vec3 facing = -root.Forward();  // a character faces along minus its forward axis

    a->SetTrigger("Kick");
    ASSERT_TRUE(ReachState(a, "Kick"));
    const int64_t start = eng::Time::Frame();
    float reach = -1, heightAtReach = 0;
    int64_t reachFrame = start;
    bool onThroughout = true;
    while (done.n == 0 && eng::Time::Frame() - start < 60) {
        onThroughout = onThroughout && box->Enabled();
        const eng::Transform& t = box->transform();
        const Vec3 c = t.TransformPoint(box->center);
        // The box's extent along the facing direction.
        float half = 0.5f * (box->size.x * std::fabs(eng::Dot(t.Right(), facing)) +
                             box->size.y * std::fabs(eng::Dot(t.Up(), facing)) +
                             box->size.z * std::fabs(eng::Dot(t.Forward(), facing)));
        float front = eng::Dot(c - root.Position(), facing) + half;
        if (front > reach) {
            reach = front;
            heightAtReach = c.y - root.Position().y;
            reachFrame = eng::Time::Frame();
        }
        world.RunFrames(1);
    }
    ASSERT_EQ(done.n, 1) << "the kick clip ends with KickAnimationFinished";
    const float seconds = float(eng::Time::Frame() - start) * eng::Time::FixedDelta();
    EXPECT_NEAR(seconds, 0.3f, 0.06f) << "a kick lasts about 0.3 s at speed factor 1";
    EXPECT_TRUE(onThroughout) << "the hit box is on while the kick plays";
    EXPECT_NEAR(reach, 1.325f, 0.04f) << "fully out, the hit box reaches 1.325 m ahead";
    EXPECT_NEAR(heightAtReach, 0.45f, 0.06f);
    EXPECT_LE(float(reachFrame - start) * eng::Time::FixedDelta(), 0.16f) << "the leg is out early in the kick";
    ASSERT_TRUE(ReachState(a, "Idle"));
    EXPECT_FALSE(box->Enabled()) << "leaving the kick switches the hit box off";
}

// The player's kick played through the pointer at a rival running across in front of it, from
// each distance a player kicks from: the rival the search picks is the rival the leg hits.
TEST_F(GameContent, AKickReachesTheRivalItWasAimedAtFromEveryDistance) {
    for (auto* b : All<game::Block>()) world.engine.Destroy(&b->object());
    game::BotCharacter* rival = nullptr;
    for (auto* b : All<game::BotCharacter>()) {
        if (!rival) rival = b;
        else world.engine.Destroy(&b->object());
    }
    ASSERT_NE(rival, nullptr);
    test::ArenaPlayer play(world.engine);
    ASSERT_EQ(play.FindPlayer(), player);
    // The rival runs straight on: its own brain would steer it away.
    rival->physics()->input = rival->object().AddComponent<HeadingKept>();
    player->LetMove();
    rival->LetMove();
    world.RunFrames(2);

    // A character faces (and runs) along minus its forward axis.
    auto face = [](game::Character* c, Vec3 at, Vec3 heading) {
        c->transform().SetPositionAndRotation(at, eng::Quat::LookRotation(-heading));
        c->physics()->body->SetVelocity({});
    };
    std::string missed;
    for (float d : {0.5f, 0.8f, 1.0f, 1.2f, 1.4f}) {
        SCOPED_TRACE(d);
        const Vec3 at{-3, 0, -2};
        // The kicker runs along +x; the rival crosses its path d ahead, running along +z.
        face(player, at, {1, 0, 0});
        face(rival, at + Vec3{d, 0, 0}, {0, 0, 1});
        world.RunFrames(1);
        play.Pointer(eng::RawInput::Type::MouseDown, play.press);
        world.RunFrames(1);
        play.Release();
        const bool kicked = world.RunUntil([&] { return play.In<game::KickState>(); }, 5);
        ASSERT_TRUE(kicked);
        ASSERT_NE(player->physics()->kickTarget, nullptr);
        const bool hit = world.RunUntil([&] { return rival->physics()->state && std::dynamic_pointer_cast<game::PushedState>(rival->physics()->state); }, 40);
        if (!hit) missed += " " + std::to_string(d);
        // Back to running before the next try.
        ASSERT_TRUE(world.RunUntil([&] { return play.In<game::MoveState>() && !std::dynamic_pointer_cast<game::PushedState>(rival->physics()->state) &&
                                                  !rival->physics()->knockedDown(); }, 400));
    }
    EXPECT_EQ(missed, "") << "rivals missed at these distances";
}

TEST_F(GameContent, RunningShowsTrailsAndLeavesFootprintsOnTheFloor) {
    eng::Animator* a = AnimatorOf(player);
    game::CharacterAnimationsEvents* ev = EventsOf(player);
    Counter left, right;
    left.Hook(ev->OnLeftLegStep);
    right.Hook(ev->OnRightLegStep);
    auto* trail = player->object().GetComponent<game::CharacterTrail>();
    EXPECT_FALSE(ev->Trail_L->ActiveSelf());

    a->SetBool("Moving", true);
    ASSERT_TRUE(ReachState(a, "Run"));
    world.RunFrames(50);  // 1 s of running on the spot
    EXPECT_GE(left.n, 2);
    EXPECT_GE(right.n, 2);
    EXPECT_LE(std::abs(left.n - right.n), 1);
    EXPECT_TRUE(ev->Trail_L->ActiveSelf() && ev->Trail_R->ActiveSelf());
    int shown = 0;
    for (const auto& s : trail->steps) {
        if (!s->object().ActiveSelf()) continue;
        ++shown;
        EXPECT_EQ(s->object().Parent(), nullptr) << "a shown footprint stays where it was put";
        EXPECT_NEAR(s->transform().Position().y, 0.05f, 1e-3f);
    }
    EXPECT_GE(shown, 4) << "the feet find the floor on the layer \"Arena\"";

    a->SetBool("Moving", false);
    ASSERT_TRUE(ReachState(a, "Idle"));
    EXPECT_FALSE(ev->Trail_L->ActiveSelf() || ev->Trail_R->ActiveSelf());
}

// ---------------------------------------------------------------- blocks and the stack

TEST_F(GameContent, BlocksHaveTheChildLayoutTheStackUses) {
    auto blocks = All<game::Block>();
    ASSERT_FALSE(blocks.empty());
    for (game::Block* b : blocks) {
        SceneObject& o = b->object();
        SCOPED_TRACE(o.Name());
        EXPECT_TRUE(o.CompareTag("Block"));
        EXPECT_NE(o.Layer(), eng::Layers::NameToLayer("Character")) << "the eyes look for characters only";
        EXPECT_NE(o.Layer(), eng::Layers::NameToLayer("Arena")) << "footprints go on the floor only";
        auto* body = o.GetComponent<eng::RigidBody>();
        ASSERT_NE(body, nullptr);
        EXPECT_FLOAT_EQ(body->Mass(), 1.0f);
        EXPECT_TRUE(body->continuous);
        auto* box = o.GetComponent<eng::BoxCollider>();
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->isTrigger);
        EXPECT_EQ(box->size, Vec3(0.4f, 0.4f, 0.4f));
        EXPECT_NEAR(Top(*box), 0.4f, kTol) << "resting on the floor";

        SceneObject* animated = o.Child(0);
        ASSERT_NE(animated, nullptr);
        EXPECT_EQ(b->animator.get(), animated->GetComponent<eng::Animator>());
        EXPECT_EQ(b->events.get(), animated->GetComponent<game::BlockAnimationEvents>());
        ASSERT_NE(b->animator, nullptr);
        ASSERT_NE(b->events, nullptr);
        ASSERT_NE(animated->Child(0), nullptr);
        auto* head = animated->Child(0)->GetComponentInChildren<eng::MeshRenderer>();
        ASSERT_NE(head, nullptr);
        EXPECT_GE(head->SlotCount(), 2u) << "material 0 the colour, material 1 the visor";
        ASSERT_NE(head->mesh, nullptr);
        EXPECT_GE(head->mesh->subMeshes.size(), 2u);
        EXPECT_EQ(b->meshRenderer.get(), head);
        EXPECT_NE(b->defaultSkyColor, nullptr);
        EXPECT_NE(b->releasedMaterial, nullptr);
    }
    // The jump onto a stack ends with JumpAnimationEnd and leaves the body at rest.
    game::Block* b = blocks.front();
    b->JumpOnStack();
    EXPECT_TRUE(b->jumping());
    EXPECT_TRUE(world.RunUntil([&] { return !b->jumping(); }, 50));
    world.RunFrames(2);
    EXPECT_EQ(b->object().Child(0)->transform().LocalPosition(), Vec3(0, 0, 0));
    EXPECT_EQ(b->object().Child(0)->transform().LocalScale(), Vec3(1, 1, 1));
}

TEST_F(GameContent, StackCarriesFullSizeBlocksOnTheBackWithTheCrownOnTop) {
    auto colour = test::AssetsOf(world.engine).LoadAsset<eng::Material>("CharBlue");
    ASSERT_NE(colour, nullptr);
    player->SetColor(colour);  // what the profile does at scene set-up
    player->FillStack(3);
    ASSERT_EQ(player->height(), 4);
    world.RunFrames(20);  // every block has made its jump

    const game::CharacterBlocksStack& stack = *player->blocksStack;
    const eng::Transform& root = player->transform();
    const float step = game::GameSettings::instance()->BlocksSpawn_Offset.y;
    for (size_t i = 0; i < stack.blocks.size(); ++i) {
        game::Block* b = stack.blocks[i].get();
        ASSERT_NE(b, nullptr);
        SCOPED_TRACE(i);
        EXPECT_TRUE(b->object().ActiveInHierarchy());
        const Vec3 s = b->transform().LossyScale();
        EXPECT_NEAR(s.x, 1.0f, 1e-3f);
        EXPECT_NEAR(s.y, 1.0f, 1e-3f);
        EXPECT_NEAR(s.z, 1.0f, 1e-3f);
        EXPECT_EQ(b->meshRenderer->DrawMaterial(0)->color, colour->color);
        if (i > 0) {
            const Vec3 d = b->transform().Position() - stack.blocks[i - 1]->transform().Position();
            EXPECT_NEAR(d.y, step, 0.01f);
        }
    }
    // The column starts on the back, above the hips, behind the head.
    const Vec3 bottom = stack.blocks[0]->transform().Position() - root.Position();
    EXPECT_LT(eng::Dot(bottom, -root.Forward()), -0.3f);
    EXPECT_GT(bottom.y, 0.75f);
    // The crown sits on the top block's first child, above all of the block (its neck too), so
    // no side of the block hides it.
    EXPECT_EQ(player->crown->Parent(), stack.blocks.back()->object().Child(0));
    auto worldY = [](const eng::MeshRenderer& r, bool lowest) {
        const eng::Mesh& m = *r.mesh;
        float y = lowest ? 1e9f : -1e9f;
        for (int c = 0; c < 8; ++c) {
            const Vec3 corner{c & 1 ? m.boundsMax.x : m.boundsMin.x, c & 2 ? m.boundsMax.y : m.boundsMin.y,
                              c & 4 ? m.boundsMax.z : m.boundsMin.z};
            const float at = r.transform().TransformPoint(corner).y;
            y = lowest ? std::min(y, at) : std::max(y, at);
        }
        return y;
    };
    player->transform().SetRotation(eng::Quat::Identity());
    world.RunFrames(20);  // the stack settles upright
    eng::SceneObject* crownMeshObject = player->crown->FindChild("CrownMesh");
    ASSERT_NE(crownMeshObject, nullptr);
    const auto* crownMesh = crownMeshObject->GetComponent<eng::MeshRenderer>();
    ASSERT_NE(crownMesh, nullptr);
    const eng::MeshRenderer* head = stack.blocks.back()->meshRenderer.get();
    ASSERT_NE(head, nullptr);
    EXPECT_GE(worldY(*crownMesh, true), worldY(*head, false) - 0.01f);
}

// ---------------------------------------------------------------- the arena

TEST_F(GameContent, FencesCarryTheirComponentsAndOneTurns) {
    auto fences = TaggedColliders("Fence");
    ASSERT_GE(fences.size(), 4u);
    int rotating = 0;
    for (eng::Collider* c : fences) {
        SceneObject& o = c->object();
        SCOPED_TRACE(o.Name());
        EXPECT_FALSE(c->isTrigger);
        EXPECT_NE(o.GetComponent<game::Fence>(), nullptr) << "a touched fence has its Fence on the touched object";
        auto* body = c->AttachedBody();
        if (auto* rotator = o.GetComponent<game::FenceRotator>()) {
            ++rotating;
            EXPECT_GE(rotator->rotationSteps.size(), 2u) << "each rotation is drawn among the others";
            ASSERT_NE(body, nullptr);
            EXPECT_TRUE(body->IsKinematic());
            EXPECT_EQ(&body->object(), &o) << "blocks read the tag of the touched body's object";
        } else {
            EXPECT_EQ(body, nullptr) << "static fences have no body";
        }
    }
    EXPECT_EQ(rotating, 1);
    for (auto* f : All<game::Fence>()) EXPECT_TRUE(f->object().CompareTag("Fence")) << f->object().Name();
}

TEST_F(GameContent, FloorHolesEdgesAndWater) {
    const int arena = eng::Layers::NameToLayer("Arena");
    const uint32_t arenaMask = eng::Layers::Mask({"Arena"});
    Vec3 lo{1e9f, 0, 1e9f}, hi{-1e9f, 0, -1e9f};
    int floors = 0;
    for (auto* c : All<eng::Collider>()) {
        if (c->LayerOf() != arena) continue;
        ++floors;
        SCOPED_TRACE(c->object().Name());
        EXPECT_FALSE(c->isTrigger);
        EXPECT_EQ(c->AttachedBody(), nullptr) << "the floor is static";
        EXPECT_NEAR(Top(*c), 0.0f, 1e-4f) << "the floor's top is y = 0";
        Vec3 a, b;
        c->WorldBounds(a, b);
        lo = {std::min(lo.x, a.x), 0, std::min(lo.z, a.z)};
        hi = {std::max(hi.x, b.x), 0, std::max(hi.z, b.z)};
    }
    ASSERT_GT(floors, 0);
    // The player stands on the floor.
    const Vec3 feet = player->transform().Position();
    auto under = eng::Physics::Raycast(feet + Vec3(0, 1, 0), Vec3::Down(), 2, arenaMask);
    ASSERT_TRUE(under.has_value());

    auto holes = TaggedColliders("Hole");
    ASSERT_FALSE(holes.empty());
    int gaps = 0;
    for (eng::Collider* h : holes) {
        SCOPED_TRACE(h->object().Name());
        EXPECT_TRUE(h->isTrigger);
        EXPECT_NE(h->LayerOf(), arena) << "footprints must not land on a fall";
        EXPECT_LE(Top(*h), -0.2f) << "below the floor line";
        Vec3 a, b;
        h->WorldBounds(a, b);
        const Vec3 centre = (a + b) * 0.5f;
        if (centre.x > lo.x && centre.x < hi.x && centre.z > lo.z && centre.z < hi.z) {
            ++gaps;  // a hole inside the floor: nothing to stand on above it
            EXPECT_FALSE(eng::Physics::Raycast({centre.x, 1, centre.z}, Vec3::Down(), 3, arenaMask).has_value());
        }
    }
    EXPECT_GE(gaps, 1) << "holes in the floor";
    // Leaving the floor anywhere over its edge ends in a fall volume.
    auto inHole = [&](Vec3 p) { return std::any_of(holes.begin(), holes.end(), [&](auto* h) { return Contains(*h, p); }); };
    for (float x = lo.x; x <= hi.x; x += 0.25f)
        for (float z : {lo.z - 0.3f, hi.z + 0.3f}) EXPECT_TRUE(inHole({x, -0.5f, z})) << x << ", " << z;
    for (float z = lo.z; z <= hi.z; z += 0.25f)
        for (float x : {lo.x - 0.3f, hi.x + 0.3f}) EXPECT_TRUE(inHole({x, -0.5f, z})) << x << ", " << z;
    // Fall volumes do not overlap, so a falling character meets one.
    for (float x = lo.x - 1.13f; x <= hi.x + 1; x += 0.25f)
        for (float z = lo.z - 1.13f; z <= hi.z + 1; z += 0.25f) {
            int n = 0;
            for (auto* h : holes) n += Contains(*h, {x, -0.5f, z}) ? 1 : 0;
            EXPECT_LE(n, 1) << x << ", " << z;
        }

    auto water = TaggedColliders("Water");
    ASSERT_EQ(water.size(), 1u);
    EXPECT_TRUE(water[0]->isTrigger);
    Vec3 wa, wb;
    water[0]->WorldBounds(wa, wb);
    EXPECT_LT(wb.y, -1.5f) << "the water lies below the falls";
    EXPECT_TRUE(wa.x < lo.x - 5 && wb.x > hi.x + 5 && wa.z < lo.z - 5 && wb.z > hi.z + 5) << "and all around";
}

// In the sky the arena floats over a fog that takes the water's place: the same fall volume
// below the falls and all around, tagged for the fall state's fog rules, and no water at all.
TEST_F(GameContent, InTheSkyTheFogTakesTheWatersPlace) {
    prefs->SetString("ENV", "sky");
    ASSERT_TRUE(world.engine.LoadSceneNow("Level01_ARENA"));
    world.RunFrames(2);
    EXPECT_TRUE(TaggedColliders("Water").empty());
    auto fog = TaggedColliders("Fog");
    ASSERT_EQ(fog.size(), 1u);
    EXPECT_TRUE(fog[0]->isTrigger);
    Vec3 a, b;
    fog[0]->WorldBounds(a, b);
    EXPECT_LT(b.y, -1.5f) << "the fog lies below the falls";
    EXPECT_TRUE(a.x < -20 && b.x > 20 && a.z < -20 && b.z > 20) << "and all around";
    bool cloudy = false;
    for (auto* r : All<eng::MeshRenderer>())
        if (r->object().transform().IsChildOf(fog[0]->object().transform())) cloudy = true;
    EXPECT_TRUE(cloudy) << "the fog is seen, not only felt";
    EXPECT_EQ(prefs->GetString("ENV", "?"), "sky");
}

// The victory confetti waits hidden under the camera from the first frame on, so the results
// screen only has to show it.
TEST_F(GameContent, TheConfettiWaitsHiddenUnderTheCamera) {
    eng::SceneObject* confetti = world.engine.FindByPath("/MainCamera/Confetti");
    ASSERT_NE(confetti, nullptr) << "moved under the camera";
    EXPECT_FALSE(confetti->ActiveSelf());
    EXPECT_NE(confetti->GetComponent<eng::ParticleEffect>(), nullptr);
    confetti->SetActive(true);
    world.RunFrames(3);
    EXPECT_TRUE(confetti->ActiveSelf()) << "shown, it stays shown";
    EXPECT_TRUE(confetti->GetComponent<eng::ParticleEffect>()->IsPlaying());
}

}  // namespace

