// Fetches the advertising settings text from the project's "ads.configUrl" and hands the
// parsed record to its subscribers, trying again every 30 seconds until one download
// succeeds. Nothing in the live game starts a download; a scene may carry the provider.
#pragma once

#include <string>
#include <string_view>

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/routine.h"
#include "game/services/ads_config.h"

namespace game::Ads {

class AdsConfigProvider : public eng::Component {
public:
    static constexpr double kRetrySeconds = 30.0;

    // Filled from the project setting "ads.configUrl" when the provider is created; empty
    // (or not plain ASCII) means no download.
    std::string configUrl;

    // Main thread, from the download loop. Handlers get the provider's one record, which later
    // parses change.
    eng::Event<const AdsConfig&> OnConfigReceived;

    // Starts another independent download loop.
    void LoadConfig();

    // Parses the text over the current record and, only when the whole text is good, replaces
    // the record with the result; a bad text leaves the record as it was and answers false.
    bool ParseConfig(std::string_view text);

    const AdsConfig& config() const { return config_; }

    void OnCreate() override;

    static void Describe(eng::Fields<AdsConfigProvider>& f) { f.Field("configUrl", &AdsConfigProvider::configUrl); }

private:
    eng::Routine DownloadConfig();
    // The record as it stands, once per loop: what subscribers get when no good text came.
    void DeliverCurrentOnce(bool& delivered);

    AdsConfig config_;
};

}  // namespace game::Ads
