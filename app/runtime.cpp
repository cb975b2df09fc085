/*
 * Builds an engine over one asset folder and registers every system it runs with, each at its
 * SystemOrder slot. The folder is opened first, because systems take its project settings while
 * they are constructed. Those settings are borrowed, so the engine has to be torn down first.
 */
#include "app/runtime.h"

#include "engine/animation/animator_system.h"
#include "engine/assets/asset_database.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_system.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_system.h"
#include "platform/navigation/navigation_system.h"
#include "platform/services/ad_placeholder_view.h"
#include "platform/services/services.h"

namespace app {

Runtime::Runtime(std::string assetsDir)
    : assets_(std::make_unique<eng::AssetDatabase>(std::move(assetsDir))), engine_(std::make_unique<eng::Engine>()) {
    eng::Engine& e = *engine_;
    const eng::Project& project = assets_->project();
    // A plain pointer: the engine reads scenes from the folder but does not own it.
    e.SetSceneSource(assets_.get());
    e.AddSystem(std::make_unique<eng::InputSystem>(e), SystemOrder::kInput);
    e.AddSystem(std::make_unique<eng::AdPlaceholderView>(e), SystemOrder::kAdPlaceholders);
    e.AddSystem(std::make_unique<eng::UiSystem>(e, assets_.get()), SystemOrder::kUi);
    e.AddSystem(std::make_unique<eng::ServicesPump>(e, project), SystemOrder::kServices);
    e.AddSystem(std::make_unique<eng::NavigationSystem>(e, project), SystemOrder::kNavigation);
    e.AddSystem(std::make_unique<eng::PhysicsWorld>(e, project), SystemOrder::kPhysics);
    e.AddSystem(std::make_unique<eng::AnimatorSystem>(e), SystemOrder::kAnimation);
    e.AddSystem(std::make_unique<eng::TweenSystem>(e), SystemOrder::kTweens);
    e.AddSystem(std::make_unique<eng::RenderSystem>(e, assets_->Root()), SystemOrder::kRender);
}

// Resets the engine explicitly before the folder its systems refer to. Defined here because the
// header only forward-declares both classes, and unique_ptr needs complete types to delete them.
Runtime::~Runtime() {
    engine_.reset();
    assets_.reset();
}

}  // namespace app
