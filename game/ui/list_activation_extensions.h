// Switching lists of scene objects on and off in one call.
#pragma once

#include <vector>

#include "engine/core/scene_object.h"
#include "engine/ui/ui_image.h"

namespace game {

class ListActivationExtensions {
public:
    // Each returns the list it was given; null entries are passed over.
    static const std::vector<eng::SceneObject*>& SetActiveAll(const std::vector<eng::SceneObject*>& objects, bool active);
    static const std::vector<eng::UiImage*>& SetActiveAll(const std::vector<eng::UiImage*>& images, bool active);
    // Only the image at `position` (from 0) stays active; a position outside the list hides all.
    static const std::vector<eng::UiImage*>& ShowOnly(const std::vector<eng::UiImage*>& images, int position);
};

}  // namespace game
