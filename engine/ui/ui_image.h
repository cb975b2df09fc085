// The UI image element: a coloured quad, optionally showing one cell of a sprite set, either
// whole or filled (a bar growing from the left or the right, or a clockwise sweep from the top
// for timers). Scene data names it "UiImage" (eng::Image is the renderer's pixel buffer).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_database.h"
#include "engine/ui/sprite_set.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_types.h"

namespace eng {

// A cell of a sprite set, by index or by cell name: {"set": "flags", "index": 12} or
// {"set": "icons", "name": "star"}. An unknown set is a load error.
struct SpriteRef {
    std::shared_ptr<SpriteSet> set;
    int index = -1;
    std::string name;

    // The cell index to draw, or -1.
    int Resolve() const;
    static void Describe(Fields<SpriteRef>& f) {
        f.Field("set", &SpriteRef::set).Field("index", &SpriteRef::index).Field("name", &SpriteRef::name);
    }
};

class UiImage : public UiGraphic {
public:
    SpriteRef sprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::HorizontalLeft;

    float FillAmount() const { return fillAmount_; }
    // Clamped to [0, 1]; NaN counts as 0.
    void SetFillAmount(float amount);

    void SetSprite(std::shared_ptr<SpriteSet> set, int index);
    void SetSprite(std::shared_ptr<SpriteSet> set, const std::string& cellName);
    void ClearSprite() { sprite = {}; }

    // The visible part of a filled image in the unit square (0..1 on both axes, y up), as a
    // triangle fan for radial fills and as the four corners of a box for horizontal ones.
    // Empty when nothing shows.
    static std::vector<Vec2> FillPolygon(FillMethod method, float amount);

    bool FillDrawItem(UiDrawItem& item, SpriteLibrary* sprites) override;
    void OnCreate() override { SetFillAmount(fillAmount_); }

    static void Describe(Fields<UiImage>& f);

private:
    float fillAmount_ = 1;
};

}  // namespace eng
