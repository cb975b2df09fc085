/*
 * Switches the non-null entries of a list and hands the same list back, so that calls can be
 * chained; for images it is the object carrying the image that is switched.
 */
#include "game/ui/list_activation_extensions.h"

namespace game {

const std::vector<eng::SceneObject*>& ListActivationExtensions::SetActiveAll(const std::vector<eng::SceneObject*>& objects,
                                                                            bool active) {
    for (eng::SceneObject* o : objects)
        if (o) o->SetActive(active);
    // This refers to the caller's own list, so the result must not be kept longer than that list
    // lives.
    return objects;
}

const std::vector<eng::UiImage*>& ListActivationExtensions::SetActiveAll(const std::vector<eng::UiImage*>& images,
                                                                        bool active) {
    for (eng::UiImage* image : images)
        if (image) image->object().SetActive(active);
    return images;
}

const std::vector<eng::UiImage*>& ListActivationExtensions::ShowOnly(const std::vector<eng::UiImage*>& images,
                                                                    int position) {
    // With three images, position 1 leaves the second active, while -1 or 3 equals no index and
    // hides all three.
    for (size_t i = 0; i < images.size(); ++i)
        if (images[i]) images[i]->object().SetActive(int(i) == position);
    return images;
}

}  // namespace game
