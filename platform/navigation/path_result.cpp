/*
 * Makes path answers with a non-null point list; errors share one empty list, each success gets
 * its own.
 */
#include "platform/navigation/path_result.h"

namespace eng {

PathResult PathResult::Error() {
    static const auto empty = std::make_shared<const std::vector<Vec3>>();
    return PathResult{true, empty};
}

PathResult PathResult::Success(std::vector<Vec3> points) {
    return PathResult{false, std::make_shared<const std::vector<Vec3>>(std::move(points))};
}

}  // namespace eng
