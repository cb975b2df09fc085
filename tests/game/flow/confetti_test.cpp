// The victory confetti: after its first frame it moves under the camera, keeping where it was
// laid out, and hides; shown again later it stays shown and follows the camera.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "game/flow/confetti.h"
#include "support/expect_near.h"
#include "support/harness.h"
#include "support/temp_dir.h"

namespace {

using eng::Quat;
using eng::Vec3;

// For positions and scales only; rotations are compared by angle with a limit of their own.
constexpr float kTol = 1e-4f;

struct Pose {
    Vec3 position;
    Quat rotation;
    Vec3 scale;
};

// The scale is set as a local one while ExpectPose reads the world scale, so the same Pose fits
// both only where no parent scales the object.
void Place(eng::SceneObject* o, const Pose& p) {
    o->transform().SetPositionAndRotation(p.position, p.rotation);
    o->transform().SetLocalScale(p.scale);
}

void ExpectPose(const eng::SceneObject* o, const Pose& p, const std::string& what) {
    test::ExpectNear(o->transform().Position(), p.position, kTol, what + ": position");
    // A quaternion and its negative are the same turn, so comparing components could fail on equal
    // rotations; the angle between them is compared instead.
    EXPECT_LT(eng::Angle(o->transform().Rotation(), p.rotation), 0.01f) << what << ": rotation";
    test::ExpectNear(o->transform().LossyScale(), p.scale, kTol, what + ": scale");
}

// A camera object and a confetti object with a particle child, as a level scene lays them out.
struct Scene {
    // Plain pointers that own nothing: the objects belong to the engine and must not be used after
    // its World is gone.
    eng::SceneObject* camera = nullptr;
    eng::SceneObject* confettiObject = nullptr;
    game::Confetti* confetti = nullptr;
};

// With a `holder` the confetti starts as its child; without one it has no parent, which later
// checks rely on.
Scene Build(eng::Engine& e, const Pose& camera, const Pose& confetti, bool startsShown = true,
            eng::SceneObject* holder = nullptr) {
    Scene s;
    s.camera = e.CreateObject("Main Camera");
    Place(s.camera, camera);
    s.confettiObject = e.CreateObject("Confetti", holder);
    // Kept inactive while it is put together, so the component does not become active before its
    // pose, child and camera are set.
    s.confettiObject->SetActive(false);
    Place(s.confettiObject, confetti);
    e.CreateObject("Particles", s.confettiObject)->transform().SetLocalPosition({0, 0.5f, 0});
    s.confetti = s.confettiObject->AddComponent<game::Confetti>();
    s.confetti->mainCamera = s.camera;
    // Comes last, as activation is what lets the component start; passing false leaves it waiting.
    s.confettiObject->SetActive(startsShown);
    return s;
}

const Pose kCameraPoses[] = {
    {{0, 0, 0}, Quat::Identity(), {1, 1, 1}},
    {{0, 6, -6}, Quat::Euler(45, 0, 0), {1, 1, 1}},
    {{3, 8, -2}, Quat::Euler(30, -40, 10), {2, 2, 2}},
};
const Pose kConfettiPose{{1, 5, -3}, Quat::Euler(-20, 15, 0), {0.5f, 0.5f, 0.5f}};

class GameFlowConfetti : public ::testing::Test {};

TEST_F(GameFlowConfetti, AfterItsFirstFrameItParksUnderTheCameraKeepingItsWorldPose) {
    struct Case {
        const char* what;
        Pose camera;
        bool laidOutUnderAHolder;
    };
    const Case cases[] = {
        {"camera at the origin", kCameraPoses[0], false},
        {"camera looking down", kCameraPoses[1], false},
        {"turned and scaled camera", kCameraPoses[2], false},
        {"confetti laid out under another object", kCameraPoses[2], true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row needs a new engine, because the confetti parks only once.
        test::World world;
        eng::SceneObject* holder = nullptr;
        if (c.laidOutUnderAHolder) {
            holder = world.engine.CreateObject("Effects");
            Place(holder, {{-2, 1, 4}, Quat::Euler(0, 90, 0), {1.5f, 1.5f, 1.5f}});
        }
        // Built under the holder in the last row, so parking has to move it from one parent to
        // another.
        const Scene s = Build(world.engine, c.camera, kConfettiPose, true, holder);
        // Laid out in the holder's frame; its world pose is what it must keep.
        const Pose laidOut{s.confettiObject->transform().Position(), s.confettiObject->transform().Rotation(),
                           s.confettiObject->transform().LossyScale()};
        EXPECT_TRUE(s.confettiObject->ActiveSelf()) << "shown until its first frame is over";

        world.RunFrames(1);

        EXPECT_EQ(s.confettiObject->Parent(), s.camera);
        ExpectPose(s.confettiObject, laidOut, "after parking");
        // The component switches itself off as well as hiding its object; the next test shows the
        // object again and finds it still off.
        EXPECT_FALSE(s.confetti->Enabled());
        EXPECT_FALSE(s.confettiObject->ActiveSelf());
        EXPECT_EQ(s.confettiObject->ChildCount(), 1) << "its particles go with it";
    }
}

TEST_F(GameFlowConfetti, ShownAgainItStaysShownAndMovesWithTheCamera) {
    test::World world;
    const Scene s = Build(world.engine, kCameraPoses[1], kConfettiPose);
    world.RunFrames(1);
    ASSERT_FALSE(s.confettiObject->ActiveSelf());
    // Taken after parking, so both values are relative to the camera and should hold while it
    // moves.
    const Vec3 local = s.confettiObject->transform().LocalPosition();
    const Quat localRotation = s.confettiObject->transform().LocalRotation();

    // The camera follows the player for a while, then the results screen shows the confetti.
    const Pose moved{{4, 9, 7}, Quat::Euler(50, 120, 0), {1, 1, 1}};
    // The camera moves while the confetti is hidden, so a hidden child must keep following its
    // parent.
    Place(s.camera, moved);
    world.RunFrames(3);
    s.confettiObject->SetActive(true);
    // Longer than the single frame after which the first showing ended, so a second hide would be
    // seen.
    world.RunFrames(5);

    EXPECT_TRUE(s.confettiObject->ActiveSelf()) << "not hidden again";
    EXPECT_FALSE(s.confetti->Enabled());
    EXPECT_EQ(s.confettiObject->Parent(), s.camera);
    // The expected pose is the stored local one carried through the moved camera. Both camera
    // poses have scale 1, so the world scale stays 0.5.
    ExpectPose(s.confettiObject,
               {s.camera->transform().TransformPoint(local), moved.rotation * localRotation, kConfettiPose.scale},
               "where the camera took it");

    // Hidden and shown once more: still nothing hides it.
    s.confettiObject->SetActive(false);
    world.RunFrames(1);
    s.confettiObject->SetActive(true);
    world.RunFrames(2);
    EXPECT_TRUE(s.confettiObject->ActiveSelf());
}

TEST_F(GameFlowConfetti, ConfettiThatStartsHiddenParksTheFirstTimeItIsShown) {
    test::World world;
    const Scene s = Build(world.engine, kCameraPoses[2], kConfettiPose, false);
    // Frames that pass while it is hidden do not count as its first: it has not changed parent and
    // is still enabled.
    world.RunFrames(3);
    EXPECT_EQ(s.confettiObject->Parent(), nullptr);
    EXPECT_TRUE(s.confetti->Enabled());

    s.confettiObject->SetActive(true);
    // One shown frame is enough, however many went by before it.
    world.RunFrames(1);
    EXPECT_EQ(s.confettiObject->Parent(), s.camera);
    ExpectPose(s.confettiObject, kConfettiPose, "after parking");
    EXPECT_FALSE(s.confetti->Enabled());
    EXPECT_FALSE(s.confettiObject->ActiveSelf());
}

TEST_F(GameFlowConfetti, WithoutACameraItWarnsAndStillHidesWhereItIs) {
    struct Case {
        const char* what;
        bool cameraDestroyed;  // else never set
    };
    const Case cases[] = {{"no camera set", false}, {"camera gone before the first frame", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::World world;
        test::LogCapture log;
        Scene s = Build(world.engine, kCameraPoses[1], kConfettiPose);
        // Here the reference was set and its object then destroyed; the other branch clears it
        // before any frame has run, which stands for never set.
        if (c.cameraDestroyed) world.engine.Destroy(s.camera);
        else s.confetti->mainCamera = nullptr;

        world.RunFrames(1);

        EXPECT_EQ(log.Count(eng::LogLevel::Warning), 1);
        EXPECT_TRUE(log.Contains("Confetti"));
        // Build was given no holder, so no parent means it stayed where it was and was not hung on
        // anything else.
        EXPECT_EQ(s.confettiObject->Parent(), nullptr);
        ExpectPose(s.confettiObject, kConfettiPose, "left where it was");
        EXPECT_FALSE(s.confetti->Enabled());
        EXPECT_FALSE(s.confettiObject->ActiveSelf());
        // More frames, to show that the warning does not come back.
        world.RunFrames(2);
        EXPECT_EQ(log.Count(eng::LogLevel::Warning), 1) << "once";
    }
}

TEST_F(GameFlowConfetti, ALevelSceneNamesTheCameraItFollows) {
    test::TempDir dir;
    dir.Write("project.json", R"({"layers": ["Default"]})");
    dir.Write("scenes/Level.json", R"({"objects": [
        {"name": "MainCamera", "transform": {"position": [0, 7, -9], "rotation": [45, 0, 0]},
         "components": [{"type": "Camera"}]},
        {"name": "Confetti", "transform": {"position": [0, 6, -7]},
         "components": [{"type": "Confetti", "fields": {"mainCamera": "/MainCamera"}}]}]})");
    // Set up before the World, so warnings from loading the scene are counted as well.
    test::LogCapture log;
    test::World world(dir.Path());
    ASSERT_TRUE(world.engine.LoadSceneNow("Level"));
    auto* confetti = world.engine.FindFirst<game::Confetti>();
    ASSERT_NE(confetti, nullptr);
    eng::SceneObject* camera = world.engine.FindByPath("/MainCamera");
    // The field holds a path in the scene data; after the load it must point at the object itself.
    ASSERT_EQ(confetti->mainCamera, camera);

    world.RunFrames(1);
    EXPECT_EQ(confetti->object().Parent(), camera);
    // The confetti has no parent in the scene, so the position written there is also its world
    // position, and parking must not change it.
    test::ExpectNear(confetti->transform().Position(), {0, 6, -7}, kTol, "kept where the scene put it");
    EXPECT_FALSE(confetti->object().ActiveSelf());
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), 0);
}

}  // namespace
