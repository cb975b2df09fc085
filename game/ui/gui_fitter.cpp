/*
 * Compares the display's shape with a limit and changes at most one canvas value.
 */
#include "game/ui/gui_fitter.h"

#include "engine/core/app.h"
#include "engine/core/scene_object.h"
#include "engine/ui/canvas.h"

namespace game {

ENG_COMPONENT(GuiFitter);

void GuiFitter::OnCreate() {
    const eng::DisplaySize display = eng::App::Display();
    // Keeps the division below from dividing by zero.
    if (display.height <= 0) return;
    const float ratio = float(display.width) / float(display.height);
    // 1080x2400 gives 0.45 and is adjusted; 1080x2160 gives exactly 0.5 and is not.
    if (ratio >= kNarrowRatio) return;
    if (eng::Canvas* canvas = GetComponent<eng::Canvas>()) canvas->match = kNarrowMatch;
}

}  // namespace game
