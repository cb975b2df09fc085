// Hands out the flag shown on each bot's name label, so that a match looks like one among
// players from real countries: a few bots carry the USA flag, a few more a flag of the short
// list of developed countries, the rest any other flag. The quotas are drawn once, when the
// component is created, so they hold for one scene load, that is one match.
#pragma once

#include <vector>

#include "engine/assets/reflect.h"
#include "engine/core/component.h"

namespace game {

class FlagsProvider : public eng::Component {
public:
    // ---- set in the scene ----
    int flagsTotal = 104;  // flags in the sprite set; indices run from 0 to flagsTotal - 1
    int usaFlagIndex = 0;
    int minPlayersFromUsa = 4;  // quota bounds, both ends possible; swapped when reversed
    int maxPlayersFromUsa = 6;
    std::vector<int> developedCountriesFlagIndices;
    int minPlayersFromDevelopedCountries = 3;
    int maxPlayersFromDevelopedCountries = 4;

    // ---- drawn when created ----
    int usaFlagsLeft = 0;
    int developedFlagsLeft = 0;
    // Every index below flagsTotal that is neither the USA flag nor a developed country's,
    // in increasing order.
    std::vector<int> otherFlagIndices;

    // The USA flag until its quota is spent, then developed-country flags until theirs is,
    // then other flags. Nothing remembers what was handed out, so a flag may come again. A
    // category with no flags to draw counts as spent; with none left anywhere the USA flag
    // is all there is.
    int GetNextUnusedFlag();

    void OnCreate() override;

    static void Describe(eng::Fields<FlagsProvider>& f) {
        f.Field("flagsTotal", &FlagsProvider::flagsTotal)
            .Field("usaFlagIndex", &FlagsProvider::usaFlagIndex)
            .Field("minPlayersFromUsa", &FlagsProvider::minPlayersFromUsa)
            .Field("maxPlayersFromUsa", &FlagsProvider::maxPlayersFromUsa)
            .Field("developedCountriesFlagIndices", &FlagsProvider::developedCountriesFlagIndices)
            .Field("minPlayersFromDevelopedCountries", &FlagsProvider::minPlayersFromDevelopedCountries)
            .Field("maxPlayersFromDevelopedCountries", &FlagsProvider::maxPlayersFromDevelopedCountries);
    }
};

}  // namespace game
