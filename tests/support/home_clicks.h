// Clicks on the home screen's buttons as an input script: where each button sits on a display of
// a given size (laid out by the real canvas of the first level) and the script that presses
// previous colour once, next colour past the last one, previous once more, then Play.
#pragma once

#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/ui/ui_rect.h"
#include "game/flow/config.h"
#include "game/flow/game_settings.h"
#include "support/harness.h"

namespace test {

struct HomeButtons {
    eng::Vec2 previous, next, play;
    int colours = 0;
    bool found = false;
};

// The buttons' pixel centres (x right, y up) on a width x height display.
inline HomeButtons LayOutHomeButtons(int width, int height) {
    const eng::DisplaySize before = eng::App::Display();
    eng::App::SetDisplay(width, height);
    game::GameSettings::ForgetInstance();
    HomeButtons b;
    {
        test::World world{ARENA_SOURCE_ASSETS};
        if (world.engine.LoadSceneNow("Level01_ARENA")) {
            world.RunFrames(2);
            auto centre = [&](const char* path, eng::Vec2& at) {
                eng::SceneObject* o = world.engine.FindByPath(path);
                const eng::UiRect* r = o ? o->GetComponent<eng::UiRect>() : nullptr;
                if (r) at = r->PixelCenter();
                return r != nullptr;
            };
            const game::Config* config = world.engine.FindFirst<game::Config>();
            b.colours = config ? config->characterColorsTotal() : 0;
            b.found = centre("/Canvas/Home/PreviousColor", b.previous) && centre("/Canvas/Home/NextColor", b.next) &&
                      centre("/Canvas/Home/Play", b.play) && b.colours > 1;
        }
    }
    game::GameSettings::ForgetInstance();
    eng::App::SetDisplay(before.width, before.height);
    return b;
}

struct HomeClick {
    const char* what;
    int64_t frame;      // the frame of the release, which is when a button acts
    int colourAfter;    // the saved colour once it has acted
};

// The script, from `firstFrame` on, one click every `spacing` frames; `clicks` says what each does.
inline std::string HomeClickScript(const HomeButtons& b, int64_t firstFrame, int spacing, std::vector<HomeClick>* clicks) {
    std::vector<std::pair<const char*, eng::Vec2>> order{{"previous at the first colour", b.previous}};
    for (int i = 0; i < b.colours; ++i) order.push_back({i + 1 < b.colours ? "next" : "next at the last colour", b.next});
    order.push_back({"previous", b.previous});
    order.push_back({"play", b.play});
    std::string text;
    int colour = 0;
    int64_t frame = firstFrame;
    for (const auto& [what, at] : order) {
        const std::string name(what);
        if (name.rfind("next", 0) == 0 && colour + 1 < b.colours) ++colour;
        if (name == "previous" && colour > 0) --colour;
        for (auto [type, f] : {std::pair{eng::RawInput::Type::MouseMove, frame}, {eng::RawInput::Type::MouseDown, frame + 1},
                               {eng::RawInput::Type::MouseUp, frame + 3}}) {
            eng::RawInput e;
            e.type = type;
            e.position = at;
            text += eng::InputScript::Format(f, e) + "\n";
        }
        if (clicks) clicks->push_back({what, frame + 3, colour});
        frame += spacing;
    }
    return text;
}

}  // namespace test
