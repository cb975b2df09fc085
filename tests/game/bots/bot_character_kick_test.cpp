// The bots' kick finder: both clocks of moving time, the noted bottom kick and when a contact
// notes one, a rival in view within reach, a lying rival picked by the eyes, and a noted
// victim that vanishes.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/physics/layers.h"
#include "game/bots/bot_character_kick.h"
#include "support/game_core_fixture.h"

namespace {

using eng::Vec3;
using game::BotCharacterKick;
using game::CharacterKickTarget;

class HeldPose final : public game::ActivityState {
public:
    HeldPose(game::CharacterPhysics* p, bool down) : ActivityState(p) { SetKnockedDown(down); }
    void RunFinale() override {}
};

class GameBotKick : public test::GameCoreTest {
protected:
    void SetUp() override {
        GameCoreTest::SetUp();
        eng::Random::Seed(3);
        bot = Make("Bot", {0, 0, 0});
        bot.root->SetActive(false);
        auto* eyes = bot.root->AddComponent<game::CharacterEyes>();
        eyes->origin = bot.eyes;
        kick = bot.root->AddComponent<BotCharacterKick>();
        bot.root->SetActive(true);
        Dt(0.1);
    }
    void TearDown() override { eng::Random::Seed(12345); }

    test::Fighter Make(const std::string& name, Vec3 at) {
        test::Fighter f = test::MakeFighter(world.engine, name, at);
        f.root->SetLayer(eng::Layers::NameToLayer("Character"));
        return f;
    }
    static void Down(const test::Fighter& f, bool down) { f.physics->state = std::make_shared<HeldPose>(f.physics, down); }
    static void Dt(double s) { eng::Time::Current().frameDtMicros = eng::SecondsToMicros(s); }
    static const game::CharacterPhysics* Aim(const std::shared_ptr<game::KickTarget>& t) {
        auto* c = dynamic_cast<const CharacterKickTarget*>(t.get());
        return c ? c->kickTarget.get() : nullptr;
    }

    test::Fighter bot;
    BotCharacterKick* kick = nullptr;
};

TEST_F(GameBotKick, StartsWithBothClocksAtTheirCooldowns) {
    EXPECT_FLOAT_EQ(kick->kickTime, settings->kickCooldown);
    EXPECT_FLOAT_EQ(kick->bottomKickTime, settings->bottomKickCooldown);
    EXPECT_EQ(kick->characterPhysics.get(), bot.physics);
    EXPECT_NE(kick->eyes.get(), nullptr);
    EXPECT_EQ(kick->contactVictim, nullptr);
}

// Contacts note a bottom kick only with a lying "Character" while the bot stands and its
// bottom-kick clock has run out.
TEST_F(GameBotKick, AContactNotesABottomKickOnlyByTheRules) {
    test::Fighter rival = Make("Rival", {20, 0, 0});
    eng::SceneObject* crate = world.engine.CreateObject("Crate");
    crate->SetTag("Block");
    struct Case {
        const char* what;
        bool rivalDown, botDown, withCrate;
        float bottomKickTime;
        bool noted;
    };
    const Case cases[] = {
        {"lying rival, bot standing", true, false, false, 0.6f, true},
        {"standing rival", false, false, false, 0.6f, false},
        {"bot itself lying", true, true, false, 0.6f, false},
        {"clock exactly at the cooldown", true, false, false, 0.5f, false},
        {"not a character", true, false, true, 0.6f, false},
    };
    for (const Case& c : cases) {
        Down(rival, c.rivalDown);
        Down(bot, c.botDown);
        kick->contactVictim.reset();
        kick->bottomKickTime = c.bottomKickTime;
        test::FakeContact contact(c.withCrate ? crate : rival.root, {1, 0, 0});
        kick->OnCollisionStay(contact.collision);
        EXPECT_EQ(kick->contactVictim != nullptr, c.noted) << c.what;
        if (c.noted) EXPECT_EQ(Aim(kick->contactVictim), rival.physics) << c.what;
    }
}

TEST_F(GameBotKick, TheNotedVictimIsHandedOutNextAndKeptUntilItsTouchEnds) {
    test::Fighter rival = Make("Rival", {20, 0, 0});
    test::Fighter other = Make("Other", {-20, 0, 0});
    Down(rival, true);
    test::FakeContact withRival(rival.root, {1, 0, 0});
    test::FakeContact withOther(other.root, {1, 0, 0});

    // At the start the clock stands exactly at its cooldown, which is not yet past it.
    kick->OnCollisionBegin(withRival.collision);
    EXPECT_EQ(kick->contactVictim, nullptr);
    kick->bottomKickTime = 0.6f;
    // A touch with someone else ending keeps it; the rival's own touch ending drops it.
    kick->OnCollisionBegin(withRival.collision);
    ASSERT_NE(kick->contactVictim, nullptr);
    kick->OnCollisionEnd(withOther.collision);
    EXPECT_NE(kick->contactVictim, nullptr);
    kick->OnCollisionEnd(withRival.collision);
    EXPECT_EQ(kick->contactVictim, nullptr);

    // Handed out whatever the kick clock says; only the bottom-kick clock restarts.
    kick->OnCollisionBegin(withRival.collision);
    kick->kickTime = 0.0f;
    Dt(0.125);
    auto t = kick->FindTarget();
    EXPECT_EQ(Aim(t), rival.physics);
    EXPECT_FLOAT_EQ(kick->bottomKickTime, 0.0f);
    EXPECT_FLOAT_EQ(kick->kickTime, 0.125f);
    EXPECT_EQ(kick->contactVictim, nullptr);
    // Until the clock passes 0.5 s of moving time again, touches note nothing.
    for (int frame = 1; frame <= 5; ++frame) {
        kick->OnCollisionStay(withRival.collision);
        EXPECT_EQ(kick->contactVictim, nullptr) << frame;
        kick->FindTarget();
    }
    kick->OnCollisionStay(withRival.collision);
    EXPECT_NE(kick->contactVictim, nullptr) << "past 0.5 s";
}

TEST_F(GameBotKick, ANotedVictimThatVanishesIsNeverHandedOut) {
    test::Fighter rival = Make("Rival", {20, 0, 0});
    Down(rival, true);
    test::FakeContact withRival(rival.root, {1, 0, 0});
    kick->bottomKickTime = 0.6f;
    kick->OnCollisionBegin(withRival.collision);
    ASSERT_NE(kick->contactVictim, nullptr);
    world.engine.Destroy(rival.root);
    world.RunFrames(1);
    Dt(0.1);
    kick->bottomKickTime = 0.7f;
    EXPECT_EQ(kick->FindTarget(), nullptr);
    EXPECT_EQ(kick->contactVictim, nullptr);
    EXPECT_FLOAT_EQ(kick->bottomKickTime, 0.8f) << "no bottom kick was made";
}

// The bot faces -Z (its visual front); the rival stands at the given bearing and distance.
TEST_F(GameBotKick, KicksAStandingRivalInViewWithinReachOncePerCooldown) {
    struct Case {
        const char* what;
        float bearing;  // degrees off the visual front
        float distance;
        bool down;
        float kickTime;
        bool kicked;
    };
    const Case cases[] = {
        {"ahead, near", 0, 0.8f, false, 1.0f, true},
        {"59 degrees off", 59, 0.8f, false, 1.0f, true},
        {"61 degrees off", 61, 0.8f, false, 1.0f, false},
        {"behind", 180, 0.8f, false, 1.0f, false},
        {"out of reach", 0, 3.0f, false, 1.0f, false},
        {"lying ahead", 0, 0.8f, true, 1.0f, false},
        {"clock short of the cooldown", 0, 0.8f, false, 0.85f, false},
    };
    const Vec3 front = -bot.Forward();
    for (const Case& c : cases) {
        const float r = c.bearing * 3.14159265f / 180.0f;
        const Vec3 right = eng::Cross(Vec3{0, 1, 0}, front);
        const Vec3 at = (front * std::cos(r) + right * std::sin(r)) * c.distance;
        test::Fighter rival = Make("Rival", at);
        Down(rival, c.down);
        world.RunFrames(1);
        Dt(0.1);
        kick->kickTime = c.kickTime;
        auto t = kick->FindTarget();
        EXPECT_EQ(Aim(t) == rival.physics, c.kicked) << c.what;
        EXPECT_EQ(t != nullptr, c.kicked) << c.what;
        EXPECT_FLOAT_EQ(kick->kickTime, c.kicked ? 0.0f : c.kickTime + 0.1f) << c.what;
        if (c.kicked) EXPECT_EQ(kick->FindTarget(), nullptr) << c.what << ": the clock restarted";
        world.engine.Destroy(rival.root);
        world.RunFrames(1);
    }
}

}  // namespace
