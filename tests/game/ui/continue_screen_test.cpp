// The results screen over a real ad manager on the mediation stand-in: the reveal's timings for
// won and lost matches with and without a pause and a ready interstitial, ads whose readiness
// changes between the question and the show, the panel's numbers and the continue button.
#include "game/ui/continue_screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text_label.h"
#include "game/character_parts/user_character.h"
#include "game/flow/game_settings.h"
#include "game/services/ads_display.h"
#include "game/ui/shadowed_text.h"
#include "platform/services/ad_mediation.h"
#include "platform/services/app_stats.h"
#include "platform/services/attribution.h"
#include "platform/services/service_recorder.h"
#include "platform/services/services.h"
#include "support/harness.h"
#include "support/services_fixture.h"
#include "support/temp_dir.h"

namespace {

using game::AdsDisplay;
using game::ContinueScreen;

constexpr const char* kInterstitial = "00000000000000a1";
const double kDt = eng::Time::FixedDelta();
constexpr double kAdSeconds = 1.0;  // how long a shown interstitial stays up

// Tells when its object is switched on.
class EnableProbe final : public eng::Component {
public:
    std::function<void()> onEnable;
    void OnEnable() override {
        if (onEnable) onEnable();
    }
};

// When something first happened, in seconds after ShowResults was called, and how often.
struct Seen {
    int count = 0;
    double at = -1;
    bool inCall = false;  // inside ShowResults, before it returned
};

class GameContinueScreen : public test::ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        game::GameSettings::ForgetInstance();
        AdsDisplay::interPlace.clear();
        test::InstallRecordedServices(record, sim, stats, attribution);
        opened = logo = request = show = adEnded = panel = Seen{};
        placement.clear();
        kills.clear();
        place.clear();
        blocks.clear();
        alphaAtOpened = -1;
        alphaAtPanel = -1;
        seenLines = 0;
    }
    void TearDown() override {
        world.reset();
        game::GameSettings::ForgetInstance();
        AdsDisplay::interPlace.clear();
        ServicesTest::TearDown();
    }
    void Restart() {
        TearDown();
        SetUp();
    }

    // A level scene with the ad manager (its interstitial loaded, or its one load failing) and
    // the results screen built beside it, hidden by its start-up step.
    void Start(bool adLoaded) {
        if (!adLoaded) sim->SetLoadScript(kInterstitial, {eng::LoadOutcome::Failure()});
        dir.Write("project.json", R"({"appId": "test", "bootScene": "Level", "settings": {
            "http": {"probeUrl": ""},
            "ads": {"mediationSdkKey": "key", "bannerAdUnitId": "00000000000000b1",
                    "interstitialAdUnitId": "00000000000000a1", "rewardedAdUnitId": "00000000000000c1"}}})");
        dir.Write("resources/GameSettings.json", R"({"adsOff": false})");
        dir.Write("scenes/Level.json", R"({"objects": [{"name": "Ads", "components": [{"type": "AdsDisplay"}]}]})");
        world.emplace(dir.Path(), kDt);
        ASSERT_TRUE(world->engine.LoadSceneNow("Level"));
        BuildScreen();
        world->RunFrames(30);  // mediation ready, the load done or failed
        ASSERT_EQ(sim->IsInterstitialReady(kInterstitial), adLoaded);
        ASSERT_EQ(screen->canvasGroup->alpha, 0.0f) << "hidden from the start";
    }

    void BuildScreen() {
        eng::Engine& e = world->engine;
        user = e.CreateObject("User")->AddComponent<game::UserCharacter>();
        eng::SceneObject* root = e.CreateObject("Results");
        root->SetActive(false);
        group = root->AddComponent<eng::CanvasGroup>();
        screen = root->AddComponent<ContinueScreen>();
        screen->userCharacter = user;
        screen->victoryLogo = e.CreateObject("VictoryLogo", root);
        eng::SceneObject* panelObject = e.CreateObject("ResultsPanel", root);
        screen->resultsPanel = panelObject;
        auto label = [&](const char* name) {
            eng::SceneObject* o = e.CreateObject(name, panelObject);
            auto* text = o->AddComponent<game::ShadowedText>();
            for (const char* part : {"Shadow", "Front"})
                text->textElements.emplace_back(e.CreateObject(part, o)->AddComponent<eng::TextLabel>());
            return text;
        };
        screen->killedAmount = label("Killed");
        screen->topLevel = label("Place");
        screen->blocksAmount = label("Blocks");
        panelObject->AddComponent<EnableProbe>()->onEnable = [this] {
            if (alphaAtPanel < 0) alphaAtPanel = group->alpha;
        };
        continueButton = e.CreateObject("Continue", panelObject)->AddComponent<eng::Button>();
        continueButton->onClickBindings.push_back({root, "ContinueScreen", "ContinueGame", {}});
        eng::SceneObject* confetti = e.CreateObject("Confetti");
        confetti->SetActive(false);
        screen->confetti = confetti;
        root->SetActive(true);
        screen->OnOpened.SubscribeFn([this] {
            Note(opened);
            alphaAtOpened = group->alpha;
        });
    }

    double Since() const { return eng::MicrosToSeconds(eng::Time::NowMicros() - t0); }
    void Note(Seen& s) {
        if (s.count++ == 0) {
            s.at = Since();
            s.inCall = inCall;
        }
    }

    // Calls ShowResults with 2 kills made so far, and one more made once the call returns, so
    // the panel's kills tell when it read them.
    void ShowResults(bool won, int32_t finishPlace, int32_t carried, bool delayed) {
        while (user->victimsTotal() < 2) user->IncreaseVictims(0);
        t0 = eng::Time::NowMicros();
        alphaAtPanel = -1;
        inCall = true;
        screen->ShowResults(won, finishPlace, carried, delayed);
        Observe();  // no frame has run: what it finds happened inside the call
        inCall = false;
        user->IncreaseVictims(0);
    }

    // What the screen and the services show now. The panel is put away again by the test once
    // seen, so that a second showing would be counted.
    void Observe() {
        if (screen->victoryLogo->ActiveSelf() && logo.count == 0) Note(logo);
        if (screen->resultsPanel->ActiveSelf()) {
            Note(panel);
            kills = screen->killedAmount->Text();
            place = screen->topLevel->Text();
            blocks = screen->blocksAmount->Text();
            screen->resultsPanel->SetActive(false);
        }
        const std::vector<std::string> lines = record->Lines();
        for (; seenLines < lines.size(); ++seenLines) {
            const nlohmann::json j = nlohmann::json::parse(lines[seenLines]);
            // Read with defaults: a const record has no operator[] for keys it lacks.
            const std::string svc = j.value("svc", ""), op = j.value("op", ""), name = j.value("name", "");
            const std::string format = j.value("format", ""), event = j.value("event", "");
            const std::string started = "video_ads_started,interstitial,";
            if (svc == "stats" && name.rfind(started, 0) == 0) {
                Note(request);
                const std::string rest = name.substr(started.size());
                placement = rest.substr(0, rest.find(','));
            } else if (svc == "mediation" && op == "show") {
                Note(show);
            } else if (svc == "mediation" && op == "notify" && format == "interstitial" &&
                       (event == "hidden" || event == "displayFailed")) {
                Note(adEnded);
            }
        }
    }
    void RunFor(double seconds, const std::function<void()>& eachFrame = {}) {
        const double end = Since() + seconds;
        while (Since() < end - kDt / 2) {
            world->RunFrames(1);
            Observe();
            if (eachFrame) eachFrame();
        }
    }

    test::TempDir dir;
    std::unique_ptr<eng::ServiceRecorder> record;
    std::unique_ptr<eng::SimMediation> sim;
    std::unique_ptr<eng::RecordingStats> stats;
    std::unique_ptr<eng::RecordingAttribution> attribution;
    std::optional<test::World> world;

    game::UserCharacter* user = nullptr;
    ContinueScreen* screen = nullptr;
    eng::CanvasGroup* group = nullptr;
    eng::Button* continueButton = nullptr;

    int64_t t0 = 0;
    bool inCall = false;
    size_t seenLines = 0;
    Seen opened, logo, request, show, adEnded, panel;
    float alphaAtOpened = -1;
    float alphaAtPanel = -1;  // the screen's alpha when the panel first came on in a reveal
    std::string placement, kills, place, blocks;
};

// Within one frame of `want`; "at once" means inside ShowResults itself.
void ExpectAt(const Seen& s, double want, const char* what) {
    ASSERT_EQ(s.count, 1) << what;
    if (want == 0) {
        EXPECT_TRUE(s.inCall) << what << " inside ShowResults";
    } else {
        EXPECT_FALSE(s.inCall) << what;
        EXPECT_LE(std::abs(s.at - want), kDt + 1e-9) << what << " at " << s.at << ", wanted " << want;
    }
}

TEST_F(GameContinueScreen, TheRevealTimesTheLogoTheAdAndThePanel) {
    struct Row {
        bool won, delayed, adReady;
        double openedAt;
        const char* placement;  // empty: no interstitial is asked for
        double adOrPanelAt;     // the request, or the panel when no ad is shown
    };
    const Row rows[] = {
        {true, true, true, 1.0, "ads_on_levelend", 1.5},
        {true, true, false, 1.0, "", 3.5},
        {true, false, true, 1.0, "ads_on_levelend", 1.0},
        {true, false, false, 1.0, "", 1.0},
        {false, true, true, 0.5, "ads_on_replay", 0.5},
        {false, true, false, 2.0, "", 2.0},
        {false, false, true, 0, "ads_on_replay", 0},
        {false, false, false, 0, "", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.won ? "won" : "lost") + (r.delayed ? ", delayed" : ", at once") +
                     (r.adReady ? ", ad ready" : ", no ad"));
        Restart();
        Start(r.adReady);
        sim->QueueShowScript(eng::AdFormat::Interstitial, eng::ShowPresets::DisplayedHidden(kAdSeconds));
        screen->victoryLogo->SetActive(true);  // left over in the scene: the reveal hides both first
        screen->resultsPanel->SetActive(true);
        const int32_t finishPlace = r.won ? 1 : 4;
        ShowResults(r.won, finishPlace, 7, r.delayed);
        EXPECT_EQ(group->alpha, 1.0f) << "open at once";
        EXPECT_TRUE(group->interactable);
        EXPECT_EQ(screen->confetti->ActiveSelf(), r.won) << "confetti at once after a win only";
        if (r.adOrPanelAt > 0 || r.placement[0]) { EXPECT_EQ(panel.count, 0) << "the scene's panel was hidden"; }
        if (r.openedAt > 0) { EXPECT_FALSE(screen->victoryLogo->ActiveSelf()) << "the scene's logo was hidden"; }
        RunFor(6.0);

        ExpectAt(opened, r.openedAt, "OnOpened");
        if (r.openedAt == 0) { EXPECT_EQ(alphaAtOpened, 0.0f) << "raised before the screen opens"; }
        if (r.won) {
            ExpectAt(logo, 1.0, "victory logo");
            EXPECT_TRUE(screen->victoryLogo->ActiveSelf()) << "the logo stays";
        } else {
            EXPECT_EQ(logo.count, 0) << "no logo after a loss";
        }
        if (r.placement[0]) {
            ExpectAt(request, r.adOrPanelAt, "interstitial request");
            EXPECT_EQ(placement, r.placement);
            EXPECT_EQ(show.count, 1);
            ASSERT_EQ(adEnded.count, 1);
            EXPECT_GE(adEnded.at, request.at + kAdSeconds - kDt);
            ASSERT_EQ(panel.count, 1) << "the panel shows once";
            EXPECT_EQ(panel.at, adEnded.at) << "the panel waits for the ad to close";
        } else {
            EXPECT_EQ(request.count, 0) << "no interstitial is asked for";
            EXPECT_EQ(show.count, 0);
            ExpectAt(panel, r.adOrPanelAt, "results panel");
            if (r.adOrPanelAt == 0) {
                EXPECT_EQ(alphaAtPanel, 0.0f) << "the panel shows before the screen opens";
            }
        }
        EXPECT_EQ(kills, panel.inCall ? "2" : "3") << "the kills as they are when the panel shows";
        EXPECT_EQ(place, std::to_string(finishPlace));
        EXPECT_EQ(blocks, "7");
        EXPECT_EQ(screen->killedAmount->textElements[0]->text, screen->killedAmount->textElements[1]->text);
    }
}

// Readiness is asked once; whatever the ad does after that, the panel shows exactly once.
TEST_F(GameContinueScreen, AnAdThatChangesAfterTheQuestionStillEndsInOnePanel) {
    struct Row {
        const char* name;
        bool won, delayed;
        double expireAt;  // the loaded ad expires (0: before ShowResults; negative: never)
        double reloadAt;  // a fresh load is started (negative: never)
        eng::ShowScript script;
        const char* report;  // the start report's readiness part
        double panelAt;      // negative: when the ad ends
    };
    const Row rows[] = {
        {"won: expires during the pause", true, true, 1.2, -1, {}, "not_available", 1.5},
        {"lost: expires during the pause", false, true, 0.2, -1, {}, "not_available", 0.5},
        {"won: loads during the logo's second", true, false, 0, 0.5, eng::ShowPresets::DisplayedHidden(kAdSeconds),
         "success", -1},
        {"lost: fails to display, then hides", false, false, -1, -1, eng::ShowPresets::DisplayFailedHidden(),
         "success", -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Restart();
        Start(true);
        if (!r.script.empty()) sim->QueueShowScript(eng::AdFormat::Interstitial, r.script);
        if (r.expireAt == 0) sim->Expire(kInterstitial);
        bool expired = r.expireAt == 0, reloaded = false;
        ShowResults(r.won, 2, 3, r.delayed);
        RunFor(5.0, [&] {
            if (!expired && r.expireAt > 0 && Since() >= r.expireAt - 1e-9) {
                sim->Expire(kInterstitial);
                expired = true;
            }
            if (!reloaded && r.reloadAt >= 0 && Since() >= r.reloadAt - 1e-9) {
                eng::Services::Mediation().LoadInterstitial(kInterstitial);
                reloaded = true;
            }
        });
        EXPECT_EQ(opened.count, 1);
        ASSERT_EQ(request.count, 1);
        EXPECT_EQ(placement, r.won ? "ads_on_levelend" : "ads_on_replay");
        const std::vector<std::string> lines = record->Lines();
        bool reported = false;
        for (const std::string& line : lines)
            if (line.find(std::string("interstitial,") + placement + "," + r.report) != std::string::npos) reported = true;
        EXPECT_TRUE(reported) << "reported as " << r.report;
        ASSERT_EQ(panel.count, 1) << "exactly one panel";
        if (r.panelAt >= 0) {
            EXPECT_EQ(show.count, 0) << "nothing left to show";
            EXPECT_EQ(panel.at, request.at) << "called back at once";
            ExpectAt(panel, r.panelAt, "results panel");
        } else {
            EXPECT_EQ(show.count, 1);
            ASSERT_GE(adEnded.count, 1);
            EXPECT_EQ(panel.at, adEnded.at) << "the panel follows the first notice that ends the ad";
        }
        EXPECT_EQ(place, "2");
        EXPECT_EQ(blocks, "3");
    }
}

TEST_F(GameContinueScreen, ContinueClosesTheScreenBeforeOnClosedAndHandlersMayLeave) {
    Start(false);
    screen->ContinueGame();  // no handlers yet: nothing to call, and the screen still closes
    EXPECT_EQ(group->alpha, 0.0f);
    ShowResults(false, 3, 0, false);
    ASSERT_EQ(panel.count, 1);
    std::vector<std::string> calls;
    eng::Event<>::Token leaver = 0;
    leaver = screen->OnClosed.SubscribeFn([&] {
        calls.push_back(group->alpha == 0.0f && !group->interactable && !group->blocksRaycasts ? "leaver: closed"
                                                                                                : "leaver: open");
        screen->OnClosed.Unsubscribe(leaver);
    });
    screen->OnClosed.SubscribeFn([&] { calls.push_back(group->alpha == 0.0f ? "stayer: closed" : "stayer: open"); });
    continueButton->Click();  // the button's binding from data
    EXPECT_EQ(calls, (std::vector<std::string>{"leaver: closed", "stayer: closed"}));
    calls.clear();
    screen->Open();
    screen->ContinueGame();
    EXPECT_EQ(calls, std::vector<std::string>{"stayer: closed"}) << "the handler that left is not called again";
    EXPECT_EQ(opened.count, 1) << "closing never reports an opening";
}

}  // namespace
