// What an ad wrapper shares with the ad network's notifications, which may come on any
// thread: only the closed and rewarded flags, under one lock. The wrapper and every
// receiver it gave out hold it together, so a notification that comes late (after the
// wrapper is gone, or from an ad already replaced) still finds it alive.
#pragma once

#include <mutex>

namespace game::Ads {

struct NetworkAdHandoff {
    std::mutex lockObject;
    bool closed = false;
    bool rewarded = false;
};

}  // namespace game::Ads
