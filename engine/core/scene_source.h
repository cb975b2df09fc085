// Where scenes come from. The core loads scenes by name but knows nothing of files: whoever
// wires an engine hands it a source (the asset folder, in the game).
#pragma once

#include <string>

#include "engine/core/scene_object.h"

namespace eng {

class SceneSource {
public:
    virtual ~SceneSource() = default;

    virtual bool SceneExists(const std::string& name) const = 0;
    // Builds the scene's objects outside the world; false (and `out` empty) when it can't, with
    // the reason already logged.
    virtual bool BuildScene(const std::string& name, ObjectTree& out) = 0;
};

}  // namespace eng
