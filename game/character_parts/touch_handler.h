// The level scene's one pointer handler: turns the first touch (or the left mouse button
// when a mouse is present) into three values refreshed once per frame.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace game {

class TouchHandler : public eng::Component {
public:
    // The pointer is held and has travelled at least the UI event system's drag threshold
    // from where it went down; until it is released or lost.
    bool dragActive() const { return dragActive_; }
    // The pointer was released during the latest update (true for one update).
    bool touchUp() const { return touchUp_; }
    // Pixels (x right, y up, z 0): the press point before a drag, then the latest position.
    eng::Vec3 touchPosition() const { return touchPosition_; }

    // A mouse, when present, is the pointer and the touch list is not read (a finger beside a
    // mouse reaches the handler as the left button, so each drag is read once).
    void OnFrame() override;

private:
    void UpdateMouse();
    void UpdateTouch();
    // A held pointer at `position`: starts the drag past the threshold, follows it after.
    void UpdateHeld(eng::Vec3 position);
    // The scene's UI event system's dragThreshold, read at each test.
    float DragThreshold() const;

    bool dragActive_ = false;
    bool touchUp_ = false;
    eng::Vec3 touchPosition_{};
};

}  // namespace game
