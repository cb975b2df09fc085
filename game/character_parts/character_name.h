// The floating name label above a character. Detached from the character when created, it
// follows the character's "origin" child at a fixed height, without turning or scaling.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/scene_object.h"

namespace game {

class Character;

class CharacterName : public eng::Component {
public:
    eng::Ref<eng::SceneObject> anchor;  // the character's direct child named "origin"
    eng::Ref<Character> character;      // on the label's object or its nearest ancestor

    // The text of the world text label on this object (rich text: bots carry a flag sprite).
    void Set(const std::string& text);

    void OnCreate() override;
    void OnAfterFrame() override;  // follow the anchor, once the frame's motion is done
};

}  // namespace game
