#include "game/services/ads_config_provider.h"

#include <memory>

#include "engine/assets/project.h"
#include "engine/core/log.h"
#include "platform/services/http_client.h"
#include "platform/services/services.h"

namespace game::Ads {

namespace {

bool IsPlainAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c < 0x20 || c > 0x7e) return false;
    return true;
}

}  // namespace

void AdsConfigProvider::OnCreate() {
    if (!configUrl.empty()) return;
    if (const eng::Project* settings = eng::Services::Settings())
        configUrl = settings->SettingString("ads.configUrl", "");
}

void AdsConfigProvider::LoadConfig() {
    if (configUrl.empty() || !IsPlainAscii(configUrl)) return;
    StartRoutine(DownloadConfig());
}

bool AdsConfigProvider::ParseConfig(std::string_view text) {
    std::optional<AdsConfig> parsed = ParseAdsConfig(text, config_, CurrentAdsPlatform());
    if (!parsed) {
        // The address and the ids stay out of the log: only the size of what came.
        eng::Log::Warning("ads config: refused a text of ", text.size(), " bytes");
        return false;
    }
    config_ = std::move(*parsed);
    return true;
}

void AdsConfigProvider::DeliverCurrentOnce(bool& delivered) {
    if (delivered) return;
    delivered = true;
    if (OnConfigReceived.Count() > 0) OnConfigReceived.Raise(config_);
}

eng::Routine AdsConfigProvider::DownloadConfig() {
    bool succeeded = false;
    bool defaultsDelivered = false;
    // The address is read once per loop: a later change starts with the next loop.
    const std::string url = configUrl;
    while (true) {
        std::shared_ptr<eng::HttpRequest> request = eng::Services::Http().Start(url);
        if (request) {
            // The frame keeps the request alive until it is dropped below; the wait only looks
            // at it. A plain pointer keeps the awaited temporary trivial to copy and destroy,
            // which g++'s coroutines handle safely where an owning capture is freed twice.
            const eng::HttpRequest* pending = request.get();
            co_await eng::WaitUntil([pending] { return pending->IsDone(); });
        }

        if (!request || request->IsNetworkError()) {
            // Silent: the next try comes after the wait.
        } else if (request->IsHttpError()) {
            DeliverCurrentOnce(defaultsDelivered);
        } else if (OnConfigReceived.Count() == 0) {
            // Nobody listens: the text is not even parsed.
            succeeded = true;
        } else if (ParseConfig(request->BodyText())) {
            succeeded = true;
            OnConfigReceived.Raise(config_);
        } else {
            // A bad text counts as a failed download: the old record stays and is tried again.
            DeliverCurrentOnce(defaultsDelivered);
        }
        request.reset();
        co_await eng::WaitSeconds(kRetrySeconds);
        if (succeeded) co_return;
    }
}

ENG_COMPONENT(AdsConfigProvider);

}  // namespace game::Ads
