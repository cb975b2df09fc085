// The boot scene's one job: quiet the log, then hand over to the current level. The log goes
// quiet as the boot scene is created, so a player's run writes nothing; --log-force (or
// ENGINE_LOG_FORCE=1) keeps it for whoever needs to read it.
#pragma once

#include "engine/assets/reflect.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "game/flow/level_selector.h"

namespace game {

class Startup : public eng::Component {
public:
    eng::Ref<LevelSelector> selector;

    void OnCreate() override;
    void OnStart() override;

    static void Describe(eng::Fields<Startup>& f) { f.Field("selector", &Startup::selector); }
};

}  // namespace game
