// The ad network's banner view for one unit, at the standard size at the bottom of the
// screen, made with the wrapper. Showing, hiding and destroying it are not used by the game.
#pragma once

#include <memory>
#include <string>

namespace eng {
class NetworkAd;
}

namespace game::Ads {

class BannerAd {
public:
    explicit BannerAd(const std::string& unitId);

    const std::shared_ptr<eng::NetworkAd>& view() const { return bannerView; }

private:
    std::shared_ptr<eng::NetworkAd> bannerView;
};

}  // namespace game::Ads
