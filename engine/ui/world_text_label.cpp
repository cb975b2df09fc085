/*
 * Describes the label's fields for reflection and registers the label with the UiSystem for as
 * long as it is enabled.
 */
#include "engine/ui/world_text_label.h"

#include "engine/ui/ui_system.h"

namespace eng {

ENG_COMPONENT(WorldTextLabel);

void WorldTextLabel::Describe(Fields<WorldTextLabel>& f) {
    f.Base<LabelContent>()
        .Field("color", &WorldTextLabel::color)
        .Field("size", &WorldTextLabel::size)
        .Field("pivot", &WorldTextLabel::pivot)
        .Field("worldScale", &WorldTextLabel::worldScale);
}

void WorldTextLabel::OnEnable() {
    // Without a UiSystem the label goes untracked, and OnDisable makes the same check.
    if (UiSystem* ui = UiSystem::Of(*this)) ui->Track(this);
}

void WorldTextLabel::OnDisable() {
    if (UiSystem* ui = UiSystem::Of(*this)) ui->Untrack(this);
}

}  // namespace eng
