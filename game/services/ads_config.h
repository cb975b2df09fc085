// The advertising settings that a remote text can change, and the parser of that text: key
// lines each followed by a value line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace game::Ads {

// Which platform's ad unit ids a text applies.
enum class AdsPlatform { Android, IPhone, Other };
// The running platform, as the app reports it.
AdsPlatform CurrentAdsPlatform();

// Ad unit ids of the ad network have one form: kAdUnitPrefix, 16 decimal digits, '/', 10
// decimal digits.
inline constexpr std::string_view kAdUnitPrefix = "adnet-unit-";
inline constexpr size_t kAdUnitIdLength = 38;
bool IsAdUnitId(std::string_view id);

inline constexpr std::string_view kDefaultInterstitialId = "adnet-unit-0000000000000000/0000000001";
inline constexpr std::string_view kDefaultBannerId = "adnet-unit-0000000000000000/0000000002";
inline constexpr std::string_view kDefaultRewardedId = "adnet-unit-0000000000000000/0000000003";

struct AdsConfig {
    bool adsEnabled = true;
    std::string interstitialId{kDefaultInterstitialId};
    float adsTime = 45.0f;  // seconds; nothing in the game reads it
    std::string bannerId{kDefaultBannerId};
    std::string rewardedId{kDefaultRewardedId};

    bool operator==(const AdsConfig&) const = default;
};

// A text this long or longer is refused whole: a client that cuts bodies at its cap cannot
// tell a complete text of that size from a cut one.
inline constexpr size_t kMaxAdsConfigBytes = 16 * 1024;
// "AdsTime" must lie in this range (seconds).
inline constexpr float kMaxAdsTime = 86400.0f;

// Applies the text over `base` and returns the whole result, or none when any value is bad
// (not a decimal integer for "Ads enabled", not a number in range for "AdsTime", an applied
// id not in the ad unit form) or the text is too long. Numbers are read in the C format,
// whatever the device's locale.
std::optional<AdsConfig> ParseAdsConfig(std::string_view text, const AdsConfig& base, AdsPlatform platform);

}  // namespace game::Ads
