/*
 * The constructor only asks the network for the view; it requests no load or show.
 */
#include "game/services/banner_ad.h"

#include "platform/services/ad_network.h"
#include "platform/services/services.h"

namespace game::Ads {

BannerAd::BannerAd(const std::string& unitId)
    : bannerView(eng::Services::AdNetwork().CreateBanner(unitId, eng::BannerPosition::BottomCenter)) {}

}  // namespace game::Ads
