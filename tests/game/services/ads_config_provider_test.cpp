// The settings download loop on a scripted polled HTTP client: when subscribers hear of the
// record, how tries are spaced, and that a bad text never replaces a good record.
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/app.h"
#include "engine/core/time.h"
#include "game/services/ads_config_provider.h"
#include "platform/services/http_client.h"
#include "platform/services/services.h"
#include "support/harness.h"
#include "support/services_fixture.h"

namespace {

using game::Ads::AdsConfig;
using game::Ads::AdsConfigProvider;

const std::string kAndroidId = "adnet-unit-1234567890123456/0987654321";
const std::string kUrl = "http://127.0.0.1:9/ads.txt";

// Each started request ends in the next service pump with the next scripted answer (a
// network error once the script runs out).
class ScriptedHttp final : public eng::HttpClient {
public:
    struct Answer {
        std::optional<int> status;
        std::string body;
    };
    eng::HttpResponse Get(const std::string&, size_t) override { return {}; }
    std::shared_ptr<eng::HttpRequest> Start(const std::string& url) override {
        auto r = std::make_shared<eng::HttpRequest>(url);
        pending.push_back(r);
        starts.push_back(eng::Time::Now());
        urls.push_back(url);
        return r;
    }
    bool Probe() override { return false; }
    void Pump() override {
        for (auto& weak : pending) {
            auto r = weak.lock();
            if (!r) continue;
            eng::HttpResponse res;
            if (!answers.empty()) {
                res.status = answers.front().status;
                res.body = answers.front().body;
                answers.pop_front();
            } else {
                res.error = "scripted: no answer";
            }
            r->Finish(std::move(res));
        }
        pending.clear();
    }

    std::deque<Answer> answers;
    std::vector<std::weak_ptr<eng::HttpRequest>> pending;
    std::vector<double> starts;
    std::vector<std::string> urls;
};

struct Heard {
    double time;
    const AdsConfig* record;
    AdsConfig copy;
};

class AdsConfigLoop : public test::ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        eng::Services::InstallHttp(&http);
        eng::App::OverridePlatform(true, false);
        world.SetDt(0.5);
    }
    void TearDown() override {
        eng::App::OverridePlatform(false, false);
        ServicesTest::TearDown();
    }
    AdsConfigProvider* MakeProvider(bool subscribe = true) {
        auto* p = world.engine.CreateObject("AdsConfig")->AddComponent<AdsConfigProvider>();
        p->configUrl = kUrl;
        if (subscribe)
            p->OnConfigReceived.SubscribeFn(
                [this](const AdsConfig& c) { heard.push_back({eng::Time::Now(), &c, c}); });
        return p;
    }
    // Enough game time for every scripted try and then some: a loop that ought to have ended
    // must not start again.
    void RunSeconds(double s) { world.RunFrames(int(s / 0.5)); }

    ScriptedHttp http;
    std::vector<Heard> heard;
    test::World world;
};

TEST_F(AdsConfigLoop, HttpErrorGivesTheRecordOnceThenTheParsedRecordAfterTheWait) {
    http.answers = {{500, ""}, {200, "Ads enabled\n0\nInterstitial\n" + kAndroidId}};
    AdsConfigProvider* p = MakeProvider();
    p->LoadConfig();
    RunSeconds(200);

    ASSERT_EQ(http.starts.size(), 2u);
    EXPECT_EQ(http.urls[0], kUrl);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].copy, AdsConfig{});
    EXPECT_FALSE(heard[1].copy.adsEnabled);
    EXPECT_EQ(heard[1].copy.interstitialId, kAndroidId);
    // Both times the provider's one record, which now holds the parse.
    EXPECT_EQ(heard[0].record, &p->config());
    EXPECT_EQ(heard[1].record, &p->config());
    EXPECT_EQ(p->config(), heard[1].copy);
    // The second try starts 30 seconds after the first one ended.
    EXPECT_NEAR(http.starts[1] - heard[0].time, 30.0, 0.51);
}

TEST_F(AdsConfigLoop, TriesAreSpacedAndRaisedAsScripted) {
    const struct {
        const char* what;
        std::deque<ScriptedHttp::Answer> answers;
        size_t starts;          // tries within the run
        std::vector<bool> raisedEnabled;  // adsEnabled of each record subscribers heard
    } cases[] = {
        // Network errors are silent and never stop; three in the first 100 s, then one more
        // try every 30 s (the script has run out, so they keep failing).
        {"network errors", {{std::nullopt, ""}, {std::nullopt, ""}}, 4, {}},
        // Only the first HTTP error hands out the record.
        {"http errors", {{404, ""}, {503, ""}, {301, ""}, {500, ""}}, 4, {true}},
        {"success ends the loop", {{200, "Ads enabled\n0"}}, 1, {false}},
        {"network error, then success", {{std::nullopt, ""}, {200, "Ads enabled\n0"}}, 2, {false}},
        // A bad text is a failed try: the record as it was, once, and another try.
        {"bad text then good", {{200, "Ads enabled\nyes"}, {200, "Ads enabled\n0"}}, 2, {true, false}},
        {"bad texts", {{200, "AdsTime\nsoon"}, {200, "AdsTime\n-3"}, {500, ""}}, 4, {true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedHttp local;
        local.answers = c.answers;
        eng::Services::InstallHttp(&local);
        heard.clear();
        AdsConfigProvider* p = MakeProvider();
        p->LoadConfig();
        RunSeconds(100);
        EXPECT_EQ(local.starts.size(), c.starts);
        for (size_t i = 1; i < local.starts.size(); ++i) EXPECT_NEAR(local.starts[i] - local.starts[i - 1], 30.5, 0.01);
        std::vector<bool> got;
        for (const auto& h : heard) got.push_back(h.copy.adsEnabled);
        EXPECT_EQ(got, c.raisedEnabled);
        eng::Destroy(p);
        world.RunFrames(1);
        eng::Services::InstallHttp(&http);
    }
}

TEST_F(AdsConfigLoop, ABadTextKeepsTheRecordOfAnEarlierParse) {
    http.answers = {{200, "AdsTime\n12\nRewarded Video\nnot-an-id"}, {200, "AdsTime\n20"}};
    AdsConfigProvider* p = MakeProvider();
    ASSERT_TRUE(p->ParseConfig("Ads enabled\n0\nAdsTime\n60"));
    const AdsConfig earlier = p->config();
    p->LoadConfig();
    RunSeconds(10);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].copy, earlier);
    EXPECT_EQ(p->config(), earlier);
    RunSeconds(60);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_FALSE(heard[1].copy.adsEnabled);
    EXPECT_FLOAT_EQ(heard[1].copy.adsTime, 20.0f);
}

TEST_F(AdsConfigLoop, WithoutSubscribersTheTextIsNotParsedAndTheLoopEnds) {
    http.answers = {{200, "Ads enabled\n0"}};
    AdsConfigProvider* p = MakeProvider(false);
    p->LoadConfig();
    RunSeconds(120);
    EXPECT_EQ(http.starts.size(), 1u);
    EXPECT_EQ(p->config(), AdsConfig{});
}

TEST_F(AdsConfigLoop, EachLoadStartsAnIndependentLoop) {
    http.answers = {{200, "AdsTime\n1"}, {200, "AdsTime\n2"}};
    AdsConfigProvider* p = MakeProvider();
    p->LoadConfig();
    p->LoadConfig();
    RunSeconds(120);
    EXPECT_EQ(http.starts.size(), 2u);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_FLOAT_EQ(p->config().adsTime, 2.0f);
}

TEST_F(AdsConfigLoop, AnEmptyOrUnusableAddressAsksNothing) {
    for (const std::string& url : {std::string(), std::string("http://example.invalid/\xc3\xa9")}) {
        AdsConfigProvider* p = MakeProvider();
        p->configUrl = url;
        p->LoadConfig();
        RunSeconds(5);
        EXPECT_TRUE(http.starts.empty());
        EXPECT_TRUE(heard.empty());
    }
}

TEST_F(AdsConfigLoop, TheAddressComesFromTheProjectSettings) {
    nlohmann::json& settings = test::AssetsOf(world.engine).MutableProject().MutableSettings();
    settings["ads"] = {{"configUrl", kUrl}};
    auto* set = world.engine.CreateObject("A")->AddComponent<AdsConfigProvider>();
    EXPECT_EQ(set->configUrl, kUrl);
    settings["ads"] = {{"configUrl", ""}};
    auto* empty = world.engine.CreateObject("B")->AddComponent<AdsConfigProvider>();
    EXPECT_EQ(empty->configUrl, "");
    empty->LoadConfig();
    RunSeconds(5);
    EXPECT_TRUE(http.starts.empty());
}

TEST_F(AdsConfigLoop, TheLoopStopsWithItsProvider) {
    AdsConfigProvider* p = MakeProvider();
    p->LoadConfig();
    RunSeconds(40);
    EXPECT_EQ(http.starts.size(), 2u);
    eng::Destroy(p);
    RunSeconds(120);
    EXPECT_EQ(http.starts.size(), 2u);
}

}  // namespace
