// The bot flags: quotas drawn at creation, the order in which the categories are handed
// out, the list of other flags, and scene data that leaves a category empty.
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "game/flow/flags_provider.h"
#include "support/harness.h"

namespace {

using game::FlagsProvider;

// Checks how a flags provider splits bot flags into a USA quota, a developed-country quota and the
// remaining flags. A test builds a provider on an inactive object, writes its fields, then
// activates it, which draws the quotas and lists the other flags. Calls to GetNextUnusedFlag then
// spend the quotas in that order, and the flags are turned into letters, so a run of bots reads as
// a string such as UUDOOO. The quotas are fixed at activation, so a seed has to be set before
// Make.
const std::vector<int> kDeveloped = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100};

class GameFlags : public ::testing::Test {
protected:
    // Created as a scene creates it: fields first, then the creation step.
    FlagsProvider* Make(const std::function<void(FlagsProvider&)>& setup = {}) {
        eng::SceneObject* o = world.engine.CreateObject("Flags");
        // The object is inactive while the component is added and set up, so the creation step
        // waits for SetActive(true) below and sees the fields that setup wrote. Run earlier, it
        // would draw from the defaults.
        o->SetActive(false);
        auto* flags = o->AddComponent<FlagsProvider>();
        if (setup) setup(*flags);
        o->SetActive(true);
        return flags;
    }
    static void Developed(FlagsProvider& f) { f.developedCountriesFlagIndices = kDeveloped; }
    // 'U' the USA flag, 'D' a developed country's, 'O' one of the others, '?' anything else.
    static char Category(const FlagsProvider& f, int flag) {
        const auto& d = f.developedCountriesFlagIndices;
        const auto& o = f.otherFlagIndices;
        // The USA index is tested first, so it counts as U even when it lies outside the set, as
        // with flagsTotal 0 and index 5.
        if (flag == f.usaFlagIndex) return 'U';
        if (std::find(d.begin(), d.end(), flag) != d.end()) return 'D';
        if (std::find(o.begin(), o.end(), flag) != o.end()) return 'O';
        return '?';
    }
    static std::string Hand(FlagsProvider& f, int bots) {
        std::string s;
        for (int i = 0; i < bots; ++i) s += Category(f, f.GetNextUnusedFlag());
        return s;
    }
    test::World world;
};

TEST_F(GameFlags, TwelveBotsGetTheUsaQuotaThenTheDevelopedOneThenOthers) {
    const FlagsProvider fresh;
    EXPECT_EQ(fresh.flagsTotal, 104);
    EXPECT_EQ(fresh.usaFlagIndex, 0);
    EXPECT_EQ(fresh.minPlayersFromUsa, 4);
    EXPECT_EQ(fresh.maxPlayersFromUsa, 6);
    EXPECT_TRUE(fresh.developedCountriesFlagIndices.empty());
    EXPECT_EQ(fresh.minPlayersFromDevelopedCountries, 3);
    EXPECT_EQ(fresh.maxPlayersFromDevelopedCountries, 4);

    std::set<int> usaQuotas, developedQuotas, developedSeen, othersSeen;
    for (uint64_t seed = 1; seed <= 300; ++seed) {
        eng::Random::Seed(seed);
        FlagsProvider* f = Make(Developed);
        const int usa = f->usaFlagsLeft, developed = f->developedFlagsLeft;
        usaQuotas.insert(usa);
        developedQuotas.insert(developed);
        // With quotas 5 and 3 this gives UUUUUDDD, and the next line pads it with four O to 12.
        // The largest quotas add up to 10, so the padding length cannot go below 2.
        std::string expected = std::string(size_t(usa), 'U') + std::string(size_t(developed), 'D');
        expected += std::string(12 - expected.size(), 'O');
        std::string hand;
        for (int bot = 0; bot < 12; ++bot) {
            const int flag = f->GetNextUnusedFlag();
            hand += Category(*f, flag);
            if (hand.back() == 'D') developedSeen.insert(flag);
            if (hand.back() == 'O') othersSeen.insert(flag);
        }
        ASSERT_EQ(hand, expected) << "seed " << seed;
        EXPECT_EQ(f->usaFlagsLeft, 0);
        EXPECT_EQ(f->developedFlagsLeft, 0);
    }
    // Both ends of each quota are drawn, and every flag of a category can come up.
    EXPECT_EQ(usaQuotas, (std::set<int>{4, 5, 6}));
    EXPECT_EQ(developedQuotas, (std::set<int>{3, 4}));
    EXPECT_EQ(developedSeen, std::set<int>(kDeveloped.begin(), kDeveloped.end()));
    // 104 flags less the USA flag and the ten developed ones leave 93. A seed hands out 2 to 5
    // others, so 300 seeds make at least 600 draws.
    EXPECT_EQ(othersSeen.size(), 93u);
}

TEST_F(GameFlags, OtherFlagsAreEveryRemainingIndexInIncreasingOrder) {
    struct Case {
        const char* what;
        int total, usa;
        std::vector<int> developed;
        size_t size;
    };
    // In the fourth row 10 flags lose index 3 and index 4; the second 4, the 12 and the -1 take
    // nothing more away, which leaves 8. In the fifth, index 7 is not among 0 to 4, so just index
    // 0 goes and 4 remain.
    const Case cases[] = {
        {"defaults with ten developed", 104, 0, kDeveloped, 93},
        {"USA flag last", 104, 103, {0, 1}, 101},
        {"no developed list", 104, 0, {}, 103},
        {"listed twice and out of range", 10, 3, {4, 4, 12, -1}, 8},
        {"USA flag outside the set", 5, 7, {0}, 4},
        {"no flags", 0, 0, {}, 0},
    };
    for (const Case& c : cases) {
        FlagsProvider* f = Make([&](FlagsProvider& p) {
            p.flagsTotal = c.total;
            p.usaFlagIndex = c.usa;
            p.developedCountriesFlagIndices = c.developed;
        });
        std::vector<int> expected;
        for (int j = 0; j < c.total; ++j)
            if (j != c.usa && std::find(c.developed.begin(), c.developed.end(), j) == c.developed.end())
                expected.push_back(j);
        EXPECT_EQ(f->otherFlagIndices.size(), c.size) << c.what;
        EXPECT_EQ(f->otherFlagIndices, expected) << c.what;
    }
}

TEST_F(GameFlags, QuotasAndEmptyCategoriesDecideTheHand) {
    struct Case {
        const char* what;
        std::function<void(FlagsProvider&)> setup;
        int bots;
        std::string hand;
    };
    auto quotas = [](int usa, int developed) {
        // Captured by value, because the returned function runs after these parameters are gone.
        // Equal bounds leave the draw one possible result.
        return [=](FlagsProvider& f) {
            f.minPlayersFromUsa = f.maxPlayersFromUsa = usa;
            f.minPlayersFromDevelopedCountries = f.maxPlayersFromDevelopedCountries = developed;
        };
    };
    // A spent quota or an empty list passes the choice on to what is left. With flags 0 to 2,
    // developed {1, 2} and quotas 1 and 1, the hand starts U, D; no other flag exists, so the
    // developed ones are used again and give UDDD. With no developed flag either, the USA flag is
    // repeated.
    const Case cases[] = {
        {"fixed quotas", [&](FlagsProvider& f) { Developed(f); quotas(2, 1)(f); }, 6, "UUDOOO"},
        {"no USA quota", [&](FlagsProvider& f) { Developed(f); quotas(0, 3)(f); }, 5, "DDDOO"},
        {"fewer bots than the USA quota", Developed, 3, "UUU"},
        {"no developed quota", [&](FlagsProvider& f) { Developed(f); quotas(1, 0)(f); }, 3, "UOO"},
        {"empty developed list", [&](FlagsProvider& f) { quotas(1, 2)(f); }, 4, "UOOO"},
        {"no other flag left",
         [&](FlagsProvider& f) {
             f.flagsTotal = 3;
             f.developedCountriesFlagIndices = {1, 2};
             quotas(1, 1)(f);
         },
         4, "UDDD"},
        {"nothing but the USA flag",
         [&](FlagsProvider& f) {
             f.flagsTotal = 1;
             quotas(0, 2)(f);
         },
         3, "UUU"},
        {"no flags at all",
         [&](FlagsProvider& f) {
             f.flagsTotal = 0;
             f.usaFlagIndex = 5;
             quotas(0, 1)(f);
         },
         2, "UU"},
    };
    for (const Case& c : cases) {
        eng::Random::Seed(7);
        FlagsProvider* f = Make(c.setup);
        EXPECT_EQ(Hand(*f, c.bots), c.hand) << c.what;
        // Developed flags handed out beyond the quota, as in UDDD, must not push the counter below
        // zero.
        EXPECT_GE(f->developedFlagsLeft, 0) << c.what;
    }
    // An empty category is spent once it is reached.
    FlagsProvider* f = Make([&](FlagsProvider& p) { quotas(0, 2)(p); });
    // Activation keeps the drawn quota although the list is empty. The first request finds nothing
    // to give, sets the 2 straight to 0 and returns another flag instead.
    EXPECT_EQ(f->developedFlagsLeft, 2);
    EXPECT_EQ(Category(*f, f->GetNextUnusedFlag()), 'O');
    EXPECT_EQ(f->developedFlagsLeft, 0);
}

TEST_F(GameFlags, ReversedQuotaBoundsStillDrawBetweenThem) {
    struct Case {
        int minUsa, maxUsa, minDeveloped, maxDeveloped;
        std::set<int> usa, developed;
    };
    // The first two rows swap the bounds and expect the same sets. In the third, bounds 5 and 0
    // must give the values 0 to 5, both ends included.
    const Case cases[] = {
        {6, 4, 4, 3, {4, 5, 6}, {3, 4}},
        {4, 6, 3, 4, {4, 5, 6}, {3, 4}},
        {2, 2, 5, 0, {2}, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        std::set<int> usa, developed;
        for (uint64_t seed = 1; seed <= 200; ++seed) {
            eng::Random::Seed(seed);
            FlagsProvider* f = Make([&](FlagsProvider& p) {
                Developed(p);
                p.minPlayersFromUsa = c.minUsa;
                p.maxPlayersFromUsa = c.maxUsa;
                p.minPlayersFromDevelopedCountries = c.minDeveloped;
                p.maxPlayersFromDevelopedCountries = c.maxDeveloped;
            });
            usa.insert(f->usaFlagsLeft);
            developed.insert(f->developedFlagsLeft);
        }
        EXPECT_EQ(usa, c.usa) << c.minUsa << ".." << c.maxUsa;
        EXPECT_EQ(developed, c.developed) << c.minDeveloped << ".." << c.maxDeveloped;
    }
}

TEST_F(GameFlags, TheSevenSceneFieldsBindByName) {
    FlagsProvider* f = Make([](FlagsProvider& p) {
        eng::ReadContext ctx("flags.json", nullptr);
        // Read inside setup, before activation, so the creation step works with the values from
        // the JSON.
        eng::ComponentTypeInfo(p)->ReadFields(&p, eng::Json::parse(R"({
            "flagsTotal": 20, "usaFlagIndex": 19, "minPlayersFromUsa": 1, "maxPlayersFromUsa": 1,
            "developedCountriesFlagIndices": [3, 4], "minPlayersFromDevelopedCountries": 2,
            "maxPlayersFromDevelopedCountries": 2 })"), ctx);
    });
    // 20 flags less index 19 and the developed 3 and 4 leave 17.
    EXPECT_EQ(f->otherFlagIndices.size(), 17u);
    EXPECT_EQ(Hand(*f, 5), "UDDOO");
    std::vector<std::string> names;
    for (const auto& field : eng::ComponentTypeInfo(*f)->fields) names.push_back(field.name);
    // The list is exact: the quota counters and the other-flag list are not described fields, so
    // they are not bound from scene data.
    EXPECT_EQ(names, (std::vector<std::string>{"flagsTotal", "usaFlagIndex", "minPlayersFromUsa", "maxPlayersFromUsa",
                                               "developedCountriesFlagIndices", "minPlayersFromDevelopedCountries",
                                               "maxPlayersFromDevelopedCountries"}));
}

}  // namespace
