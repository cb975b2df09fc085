// An object path names a descendant by child names joined by '/' ("Rig/Body/Arm_L"). Scene
// references, animation tracks and lookups by path all write it this way, so it is split in one
// place and every reader agrees on doubled and trailing slashes.
#pragma once

#include <string_view>

namespace eng {

// Calls visit(name) for each name between slashes, in order. Empty names are passed on (a doubled
// or trailing slash makes one) so each reader decides what they mean. Stops as soon as visit
// returns false; returns whether every name was visited.
template <class Visit>
bool ForEachPathPart(std::string_view path, Visit&& visit) {
    size_t pos = 0;
    while (true) {
        size_t end = path.find('/', pos);
        if (end == std::string_view::npos) end = path.size();
        if (!visit(path.substr(pos, end - pos))) return false;
        if (end == path.size()) return true;
        pos = end + 1;
    }
}

}  // namespace eng
