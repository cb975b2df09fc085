/*
 * Draws two quotas and builds the list of remaining flags at creation, then spends the quotas as
 * flags are requested. With quotas of 5 and 3 and no empty list, requests 1 to 5 get the USA flag,
 * 6 to 8 a developed country's, later ones another flag.
 */
#include "game/flow/flags_provider.h"

#include <algorithm>

#include "engine/core/random.h"

namespace game {

namespace {

// Scene data may give the bounds the wrong way round; the quota still lies between them.
int DrawQuota(int a, int b) {
    const auto [lo, hi] = std::minmax(a, b);
    return eng::Random::RangeInclusive(lo, hi);
}

// The list must not be empty: the callers check that before drawing.
int DrawFrom(const std::vector<int>& flags) { return flags[size_t(eng::Random::Range(int(flags.size())))]; }

}  // namespace

void FlagsProvider::OnCreate() {
    otherFlagIndices.clear();
    const auto& developed = developedCountriesFlagIndices;
    for (int j = 0; j < flagsTotal; ++j) {
        if (j == usaFlagIndex || std::find(developed.begin(), developed.end(), j) != developed.end()) continue;
        otherFlagIndices.push_back(j);
    }
    usaFlagsLeft = DrawQuota(minPlayersFromUsa, maxPlayersFromUsa);
    developedFlagsLeft = DrawQuota(minPlayersFromDevelopedCountries, maxPlayersFromDevelopedCountries);
}

int FlagsProvider::GetNextUnusedFlag() {
    if (usaFlagsLeft >= 1) {
        --usaFlagsLeft;
        return usaFlagIndex;
    }
    if (developedFlagsLeft >= 1) {
        if (!developedCountriesFlagIndices.empty()) {
            --developedFlagsLeft;
            return DrawFrom(developedCountriesFlagIndices);
        }
        // Zeroing the quota makes later calls skip this branch and go straight to the other flags.
        developedFlagsLeft = 0;
    }
    if (!otherFlagIndices.empty()) return DrawFrom(otherFlagIndices);
    if (!developedCountriesFlagIndices.empty()) return DrawFrom(developedCountriesFlagIndices);
    return usaFlagIndex;
}

ENG_COMPONENT(FlagsProvider);

}  // namespace game
