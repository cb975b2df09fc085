// Input scripts: JSON lines of timed pointer, touch and key events, e.g.
//   {"frame": 12, "type": "mouse_down", "x": 540, "y": 300}
//   {"frame": 20, "type": "touch_move", "id": 1, "x": 500, "y": 320}
//   {"frame": 30, "type": "key_down", "key": "Escape"}
// Types: mouse_down, mouse_up, mouse_move (optional "button", default 0), touch_down,
// touch_move, touch_up, touch_cancel ("id"), key_down ("key"), text ("text"),
// mouse_present ("value": true/false), focus_lost. Pixels, y up. Blank lines and lines
// starting with '#' are skipped.
#pragma once

#include <string>
#include <vector>

#include "engine/input/input.h"

namespace eng {

class InputScript {
public:
    // Parses the text; on error returns false with "file:line: what".
    static bool Parse(const std::string& text, const std::string& file, std::vector<InputSystem::Scripted>& out,
                      std::string& error);
    static bool Load(const std::string& path, std::vector<InputSystem::Scripted>& out, std::string& error);
    // One line of the format.
    static std::string Format(int64_t frame, const RawInput& e);
};

}  // namespace eng
