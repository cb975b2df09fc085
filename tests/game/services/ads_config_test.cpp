// The advertising settings text: which lines apply on which platform, and every bad value,
// read without the locale, refusing the whole text.
#include <clocale>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "game/services/ads_config.h"

namespace {

using game::Ads::AdsConfig;
using game::Ads::AdsPlatform;
using game::Ads::ParseAdsConfig;

// The three ids differ from one another, so a result that took the wrong key or the other
// platform's id fails the comparison instead of passing by chance.
const std::string kAndroidId = "adnet-unit-1234567890123456/0987654321";
const std::string kPhoneId = "adnet-unit-6543210987654321/1234567890";
const std::string kOtherId = "adnet-unit-1111111111111111/2222222222";

// Starts from the defaults, so an expected value spells out just the fields its text should
// change.
AdsConfig With(std::function<void(AdsConfig&)> change) {
    AdsConfig c;
    change(c);
    return c;
}

TEST(AdsConfigParse, DefaultsHaveTheAdUnitForm) {
    const AdsConfig c;
    EXPECT_TRUE(c.adsEnabled);
    EXPECT_FLOAT_EQ(c.adsTime, 45.0f);
    for (const std::string& id : {c.interstitialId, c.bannerId, c.rewardedId}) {
        EXPECT_TRUE(game::Ads::IsAdUnitId(id)) << id;
        // The count is the 11 characters of "adnet-unit-", 16 digits, the slash and 10 digits: 11
        // + 16 + 1 + 10 = 38.
        EXPECT_EQ(id.size(), 38u);
    }
}

TEST(AdsConfigParse, AdUnitIdForm) {
    // Most bad ids here are 38 characters long as well, so a length check alone would let them
    // through. With the slash one place early there are 15 digits before it and 11 after, still 38
    // in total.
    const struct {
        const char* id;
        bool good;
    } cases[] = {
        {"adnet-unit-1234567890123456/0987654321", true},
        {"adnet-unit-1234567890123456/098765432", false},    // 9 digits after '/'
        {"adnet-unit-123456789012345/00987654321", false},   // '/' one place early
        {"adnet-unit-12345678901234567/987654321", false},   // '/' one place late
        {"adnet-unit-1234567890123456-0987654321", false},   // no '/'
        {"adnet-unit-12345678901234x6/0987654321", false},   // a letter among the digits
        {"other-unit-1234567890123456/0987654321", false},   // another prefix
        {"adnet-unit-1234567890123456/0987654321 ", false},  // 39 characters
        {"", false},
    };
    // The quotes in the message make an empty id or a trailing space visible.
    for (const auto& c : cases) EXPECT_EQ(game::Ads::IsAdUnitId(c.id), c.good) << '"' << c.id << '"';
}

TEST(AdsConfigParse, GoodTextsApplyTheirKeysForThePlatform) {
    const std::string example = "Ads enabled\n1\nAdsTime\n60\nInterstitial\n" + kAndroidId +
                                "\nInterstitial (iOS)\n" + kPhoneId + "\n";
    // A key takes the line after it as its value, whichever platform it belongs to. In "Banner,
    // AdsTime, AdsTime, 5" on an iPhone, the first "AdsTime" is Banner's unused value and the
    // second is the key that reads 5; without that step "AdsTime" would be read as a time and the
    // text refused. A key with no line after it changes nothing. For the enabled flag just 1 means
    // on, so 2 and -1 switch ads off. The time bounds share one text because a refused 0 would
    // lose the 86400 too.
    const struct {
        const char* what;
        std::string text;
        AdsPlatform platform;
        AdsConfig want;
    } cases[] = {
        {"example on Android", example, AdsPlatform::Android,
         With([](AdsConfig& c) { c.adsTime = 60; c.interstitialId = kAndroidId; })},
        {"example on an iPhone", example, AdsPlatform::IPhone,
         With([](AdsConfig& c) { c.adsTime = 60; c.interstitialId = kPhoneId; })},
        {"example elsewhere: no id", example, AdsPlatform::Other, With([](AdsConfig& c) { c.adsTime = 60; })},
        {"enabled 0", "Ads enabled\n0", AdsPlatform::Android, With([](AdsConfig& c) { c.adsEnabled = false; })},
        {"enabled 2", "Ads enabled\n2", AdsPlatform::Android, With([](AdsConfig& c) { c.adsEnabled = false; })},
        {"enabled -1", "Ads enabled\n-1", AdsPlatform::Android, With([](AdsConfig& c) { c.adsEnabled = false; })},
        {"enabled padded", "Ads enabled\n 1 ", AdsPlatform::Android, AdsConfig{}},
        {"carriage returns and padded keys", "  Ads enabled \r\n0\r\n\tAdsTime\r\n12.5\r\n", AdsPlatform::Android,
         With([](AdsConfig& c) { c.adsEnabled = false; c.adsTime = 12.5f; })},
        // On an iPhone "Banner" still uses up its line, so "AdsTime" there is no key.
        {"other platform's key eats its value", "Banner\nAdsTime\nAdsTime\n5", AdsPlatform::IPhone,
         With([](AdsConfig& c) { c.adsTime = 5; })},
        {"other platform's id is not checked", "Banner (iOS)\nnot an id\nAdsTime\n5", AdsPlatform::Android,
         With([](AdsConfig& c) { c.adsTime = 5; })},
        {"key on the last line", "Ads enabled\n0\nAdsTime", AdsPlatform::Android,
         With([](AdsConfig& c) { c.adsEnabled = false; })},
        {"last value wins", "AdsTime\n10\nAdsTime\n20\n", AdsPlatform::Android,
         With([](AdsConfig& c) { c.adsTime = 20; })},
        {"keys are exact and case-sensitive", "ads enabled\n0\nAdsTime:\n3\nInterstitial Ad\nx", AdsPlatform::Android,
         AdsConfig{}},
        {"every Android id", "Interstitial\n" + kAndroidId + "\nBanner\n" + kOtherId + "\nRewarded Video\n" + kPhoneId,
         AdsPlatform::Android,
         With([](AdsConfig& c) { c.interstitialId = kAndroidId; c.bannerId = kOtherId; c.rewardedId = kPhoneId; })},
        {"every iPhone id", "Interstitial (iOS)\n" + kAndroidId + "\nBanner (iOS)\n" + kOtherId +
                                "\nRewarded Video (iOS)\n" + kPhoneId + "\nRewarded Video\n" + kAndroidId,
         AdsPlatform::IPhone,
         With([](AdsConfig& c) { c.interstitialId = kAndroidId; c.bannerId = kOtherId; c.rewardedId = kPhoneId; })},
        {"empty text", "", AdsPlatform::Android, AdsConfig{}},
        {"no key at all", "hello\n\n1\nworld\n", AdsPlatform::Android, AdsConfig{}},
        {"time bounds", "AdsTime\n0\nAdsTime\n86400", AdsPlatform::Android,
         With([](AdsConfig& c) { c.adsTime = 86400; })},
        {"time with exponent", "AdsTime\n1.5e1", AdsPlatform::Android, With([](AdsConfig& c) { c.adsTime = 15; })},
    };
    for (const auto& c : cases) {
        const auto got = ParseAdsConfig(c.text, AdsConfig{}, c.platform);
        // Must come before the dereference below, since reading an empty optional is undefined.
        ASSERT_TRUE(got.has_value()) << c.what;
        EXPECT_EQ(*got, c.want) << c.what;
    }
}

TEST(AdsConfigParse, AnyBadValueRefusesTheWholeText) {
    // Good keys come first in every case: none of them may reach the result.
    const std::string lead = "Ads enabled\n0\nAdsTime\n10\nBanner\n" + kOtherId + "\n";
    // Several values are picked to slip past a careless reader. 4294967297 is 2^32 + 1 and would
    // wrap to 1 in 32 bits, 1e39 is beyond the range of a float, nan compares false against both
    // bounds, and strtof would accept 0x10 as 16. "Ads enabled" followed by a newline has an empty
    // value line, which is refused, unlike a key that ends the text.
    const struct {
        const char* what;
        std::string tail;
    } cases[] = {
        {"enabled word", "Ads enabled\nyes"},
        {"enabled fraction", "Ads enabled\n1.0"},
        {"enabled empty", "Ads enabled\n"},
        {"enabled beyond 32 bits", "Ads enabled\n4294967297"},
        {"enabled with trailing text", "Ads enabled\n1 2"},
        {"time word", "AdsTime\nsoon"},
        {"time with a decimal comma", "AdsTime\n60,5"},
        {"time negative", "AdsTime\n-1"},
        {"time past a day", "AdsTime\n86400.5"},
        {"time huge", "AdsTime\n1e39"},
        {"time infinite", "AdsTime\ninf"},
        {"time not a number", "AdsTime\nnan"},
        {"time hexadecimal", "AdsTime\n0x10"},
        {"time empty", "AdsTime\n\nAds enabled\n1"},
        {"id too short", "Interstitial\nadnet-unit-1234"},
        {"id of another form", "Rewarded Video\nhttps://example.invalid/x"},
        {"id with a letter", "Banner\nadnet-unit-123456789012345x/0987654321"},
    };
    // The base differs from the defaults to show that a refusal returns no config, rather than
    // falling back to the base.
    const AdsConfig base = With([](AdsConfig& c) { c.adsTime = 7; });
    for (const auto& c : cases) {
        EXPECT_FALSE(ParseAdsConfig(lead + c.tail, base, AdsPlatform::Android).has_value()) << c.what;
    }
}

TEST(AdsConfigParse, NumbersIgnoreTheProcessLocale) {
    // A comma-decimal locale where one is installed; the C locale otherwise, and the
    // answers must be the same either way.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // Stops at the first locale that is installed; setlocale returns null and changes nothing for
    // a missing one.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"})
        if (std::setlocale(LC_ALL, name)) break;
    const auto dot = ParseAdsConfig("AdsTime\n60.5", AdsConfig{}, AdsPlatform::Android);
    const auto comma = ParseAdsConfig("AdsTime\n60,5", AdsConfig{}, AdsPlatform::Android);
    // The locale belongs to the whole process, so it is put back before the first ASSERT, which
    // would leave the test early. The saved name is a string copy because later setlocale calls
    // may overwrite the buffer it came from.
    std::setlocale(LC_ALL, before.c_str());
    ASSERT_TRUE(dot.has_value());
    EXPECT_FLOAT_EQ(dot->adsTime, 60.5f);
    EXPECT_FALSE(comma.has_value());
}

TEST(AdsConfigParse, ATextAtTheSizeCapIsRefused) {
    const std::string good = "AdsTime\n30\n";
    const size_t cap = game::Ads::kMaxAdsConfigBytes;
    const struct {
        size_t size;
        bool accepted;
    } cases[] = {{cap - 1, true}, {cap, false}, {cap * 4, false}};
    for (const auto& c : cases) {
        // Pads the 11 bytes of good text with newlines, which hold no key, so size is the one
        // thing that decides. The cap itself is already too much: cap - 1 passes and cap does not.
        // The subtraction is unsigned and needs sizes of at least 11.
        std::string text = good + std::string(c.size - good.size(), '\n');
        const auto got = ParseAdsConfig(text, AdsConfig{}, AdsPlatform::Android);
        EXPECT_EQ(got.has_value(), c.accepted) << c.size;
        if (got) { EXPECT_FLOAT_EQ(got->adsTime, 30.0f); }
    }
}

}  // namespace
