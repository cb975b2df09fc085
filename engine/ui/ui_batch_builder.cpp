/*
 * Turns a draw list into textured quads and triangles for the renderer. Build borrows the fonts
 * and the texture cache for its own duration and clears the pointers at the end, so the helpers
 * that use them must run inside it. Screen and world text share LayoutText, which works in layout
 * units and hands each quad to a callback that maps the corners and appends them. The line and
 * glyph buffers stay allocated between calls.
 */
#include "engine/ui/ui_batch_builder.h"

#include <algorithm>
#include <cmath>

#include "engine/render/camera.h"
#include "engine/render/texture_cache.h"
#include "engine/ui/ui_image.h"

namespace eng {

const Texture* UiBatchBuilder::SpriteTexture(const SpriteSet& set) { return textures_->Get("sprites/" + set.image); }

// Cuts text at newlines while runs without one continue the current line: "a\nb" followed by a
// sprite gives "a", then "b" with the sprite. A trailing newline leaves a last empty line that
// still counts in the height. Lines point into `runs`, which must outlive their use.
void UiBatchBuilder::SplitLines(const TextRuns& runs) {
    // Lines are reused frame to frame, keeping their strings' storage.
    auto next = [this]() -> Line& {
        if (lineCount_ == lines_.size()) lines_.emplace_back();
        Line& l = lines_[lineCount_++];
        l.runs.clear();
        l.texts.clear();
        l.width = 0;
        return l;
    };
    lineCount_ = 0;
    Line* line = &next();
    for (const TextRun& r : runs) {
        if (r.kind == TextRun::Kind::Sprite) {
            line->runs.push_back(&r);
            // The empty string keeps texts in step with runs, as LayoutText reads both with the
            // same index.
            line->texts.emplace_back();
            continue;
        }
        size_t start = 0;
        while (true) {
            size_t nl = r.text.find('\n', start);
            line->runs.push_back(&r);
            line->texts.push_back(r.text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
            if (nl == std::string::npos) break;
            // next() may grow lines_ and move its elements, so the old pointer must be replaced by
            // the one returned here.
            line = &next();
            start = nl + 1;
        }
    }
}

template <class Emit>
void UiBatchBuilder::LayoutText(FontAtlas& font, const TextRuns& runs, float fontSize, float unitPx, Vec2 boxMin,
                                Vec2 boxSize, TextAlign align, Color color, const Emit& emit) {
    if (!font.IsOpen() || fontSize <= 0 || unitPx <= 0) return;
    // Clamping changes the raster size, not the layout size: font size 200 at 2 pixels per unit
    // asks for 400 and gets 256, and toUnits becomes 200/256, which brings the glyphs back to 200
    // units.
    const int px = std::clamp(int(std::lround(fontSize * unitPx)), 4, 256);
    const float toUnits = fontSize / float(px);  // raster pixels to layout units
    const float lineH = font.LineHeight(px) * toUnits;
    const float ascender = font.Ascender(px) * toUnits;
    SplitLines(runs);
    for (size_t li = 0; li < lineCount_; ++li) {
        Line& l = lines_[li];
        for (size_t i = 0; i < l.runs.size(); ++i) {
            const TextRun& r = *l.runs[i];
            if (r.kind == TextRun::Kind::Sprite) {
                const SpriteCell* cell = r.set ? r.set->Cell(r.spriteIndex) : nullptr;
                if (cell && cell->h > 0) l.width += lineH * float(cell->w) / float(cell->h);
            } else {
                l.width += font.Measure(l.texts[i], px) * toUnits;
            }
        }
    }
    const Texture* atlas = &font.AtlasTexture();
    // Relies on the enum running row by row from the top left: value 5 gives column 2, row 1,
    // which is right and middle.
    const int col = int(align) % 3, row = int(align) / 3;  // left/center/right, top/middle/bottom
    const float total = lineH * float(lineCount_);
    float top = boxMin.y + boxSize.y;
    // The free space is split evenly: text 40 high in a box 100 high starts at 70 and ends at 30.
    // Taller text sticks out equally at both ends.
    if (row == 1) top = boxMin.y + (boxSize.y + total) * 0.5f;
    else if (row == 2) top = boxMin.y + total;
    for (size_t li = 0; li < lineCount_; ++li) {
        const Line& l = lines_[li];
        float x = boxMin.x;
        if (col == 1) x = boxMin.x + (boxSize.x - l.width) * 0.5f;
        else if (col == 2) x = boxMin.x + boxSize.x - l.width;
        // y points up, so each further line is subtracted.
        const float baseline = top - ascender - lineH * float(li);
        for (size_t i = 0; i < l.runs.size(); ++i) {
            const TextRun& r = *l.runs[i];
            if (r.kind == TextRun::Kind::Sprite) {
                const SpriteCell* cell = r.set ? r.set->Cell(r.spriteIndex) : nullptr;
                if (!cell || cell->h <= 0) continue;
                const float w = lineH * float(cell->w) / float(cell->h);
                const Texture* tex = SpriteTexture(*r.set);
                // Zero stands for a sheet with no usable size; it avoids the division and makes
                // the test below skip the quad.
                const float invW = tex && tex->image.width > 0 ? 1.0f / float(tex->image.width) : 0.0f;
                const float invH = tex && tex->image.height > 0 ? 1.0f / float(tex->image.height) : 0.0f;
                // Sprites sit a little below the baseline, as tall as most of the line.
                const float bottom = baseline - (lineH - ascender) * 0.6f;
                if (tex && invW > 0)
                    emit(Vec2{x, bottom}, Vec2{x + w, bottom + lineH * 0.95f}, float(cell->x) * invW,
                         1.0f - float(cell->y + cell->h) * invH, float(cell->x + cell->w) * invW, 1.0f - float(cell->y) * invH,
                         tex, Color(1, 1, 1, color.a));
                // Advances even when no quad was emitted, so the text after it keeps the place
                // that the measuring pass gave it.
                x += w;
                continue;
            }
            quads_.clear();
            // The pen starts at zero for each run and comes back as the run's advance in raster
            // pixels.
            float pen = 0;
            font.Layout(l.texts[i], px, pen, quads_);
            for (const GlyphQuad& q : quads_)
                emit(Vec2{x + q.x0 * toUnits, baseline + q.y0 * toUnits}, Vec2{x + q.x1 * toUnits, baseline + q.y1 * toUnits},
                     q.u0, q.v0, q.u1, q.v1, atlas, color);
            x += pen * toUnits;
        }
    }
}

void UiBatchBuilder::AddItem(const UiDrawItem& item, UiBatch& out) {
    const Affine2& m = item.toPixels;
    auto vertex = [&](Vec2 p, float u, float v, Color c) {
        Vec2 q = m.Apply(p);
        return UiVertex{{q.x, q.y, 0}, {u, v}, c};
    };
    if (item.kind == UiDrawItem::Kind::Quad) {
        if (item.color.a <= 0.001f) return;
        const Texture* tex = nullptr;
        float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
        if (const SpriteCell* cell = item.Cell()) {
            tex = SpriteTexture(*item.sprite);
            if (tex) {
                // Cells count from the image's top-left corner, v from its bottom row.
                const float iw = 1.0f / float(tex->image.width), ih = 1.0f / float(tex->image.height);
                u0 = float(cell->x) * iw;
                u1 = float(cell->x + cell->w) * iw;
                // In an image 192 high, a cell at y 48 with height 48 spans v from 0.5 to 0.75.
                v0 = 1.0f - float(cell->y + cell->h) * ih;
                v1 = 1.0f - float(cell->y) * ih;
            }
        }
        out.Use(UiSpace::Screen, tex);
        const UiBox& b = item.box;
        // Position and UV come from the same unit point, so a partial fill crops the picture
        // instead of squeezing it.
        auto at = [&](Vec2 unit) {
            Vec2 p{b.min.x + unit.x * b.size.x, b.min.y + unit.y * b.size.y};
            return vertex(p, u0 + (u1 - u0) * unit.x, v0 + (v1 - v0) * unit.y, item.color);
        };
        if (item.imageType == ImageType::Filled) {
            auto poly = UiImage::FillPolygon(item.fillMethod, item.fillAmount);
            // A fan around the first point: four points give two triangles. Writing k + 1 on the
            // left keeps an empty polygon from wrapping the unsigned size.
            for (size_t k = 1; k + 1 < poly.size(); ++k) out.Triangle(at(poly[0]), at(poly[k]), at(poly[k + 1]));
        } else {
            out.Quad(at({0, 0}), at({1, 0}), at({1, 1}), at({0, 1}));
        }
    } else if (item.runs && !item.runs->empty() && item.color.a > 0.001f) {
        // The length of the mapped x axis, which rotation leaves alone: a canvas scaled by 2 gives
        // 2 at any angle.
        const float unitPx = std::sqrt(m.a * m.a + m.b * m.b);
        LayoutText(FaceFor(item.font), *item.runs, item.fontSize, unitPx, item.box.min, item.box.size, item.alignment, item.color,
                   [&](Vec2 p0, Vec2 p1, float qu0, float qv0, float qu1, float qv1, const Texture* tex, Color c) {
                       out.Use(UiSpace::Screen, tex);
                       out.Quad(vertex(p0, qu0, qv0, c), vertex({p1.x, p0.y}, qu1, qv0, c), vertex(p1, qu1, qv1, c),
                                vertex({p0.x, p1.y}, qu0, qv1, c));
                   });
    }
}

void UiBatchBuilder::AddWorldLabel(const UiWorldLabel& l, Vec3 cameraPosition, float screenScale,
                                   UiBatch& out) {
    if (!l.runs || l.runs->empty() || l.color.a <= 0.001f) return;
    // The floor keeps the division below finite when the camera sits on the label.
    const float dist = std::max(0.1f, Distance(l.position, cameraPosition));
    // With a screenScale of 1000, a label 10 units away gets 50 pixels per world unit.
    const float pxPerWorld = screenScale / (2.0f * dist);  // on screen, at the label's distance
    // A mirrored label has a negative scale, and LayoutText draws nothing for a unitPx that is not
    // positive, hence the absolute value.
    const float unitPx = pxPerWorld * l.worldScale * std::fabs(l.scale.y);
    // Puts the pivot at the local origin, so scale and rotation turn about it and it lands on
    // l.position. A 200 by 50 label with its pivot at the centre starts at (-100, -25).
    const Vec2 origin{-l.pivot.x * l.size.x, -l.pivot.y * l.size.y};
    auto world = [&](Vec2 p, float u, float v, Color c) {
        Vec3 local{p.x * l.worldScale * l.scale.x, p.y * l.worldScale * l.scale.y, 0};
        return UiVertex{l.position + l.rotation * local, {u, v}, c};
    };
    LayoutText(FaceFor(l.font), *l.runs, l.fontSize, unitPx, origin, l.size, l.alignment, l.color,
               [&](Vec2 p0, Vec2 p1, float u0, float v0, float u1, float v1, const Texture* tex, Color c) {
                   out.Use(UiSpace::World, tex);
                   out.Quad(world(p0, u0, v0, c), world({p1.x, p0.y}, u1, v0, c), world(p1, u1, v1, c),
                            world({p0.x, p1.y}, u0, v1, c));
               });
}

void UiBatchBuilder::Build(const UiDrawList& list, const View& view, FontAtlas& font, TextureCache& textures,
                           UiBatch& out, FontAtlas* bold) {
    out.Clear();
    font_ = &font;
    bold_ = bold;
    textures_ = &textures;
    // Labels in the world first (names above characters), under the screen canvases. Their
    // glyphs are rasterised at the size they show from this camera.
    if (view.camera && !list.worldLabels.empty()) {
        const Mat4 projection = view.camera->Projection(Camera::Aspect(view.width, view.height));
        const Vec3 cameraPosition = view.camera->transform().Position();
        // Pixels per world unit at distance d are screenScale / 2d.
        const float screenScale = float(view.height) * projection.m[5];
        for (const UiWorldLabel& l : list.worldLabels) AddWorldLabel(l, cameraPosition, screenScale, out);
    }
    for (const UiDrawItem& item : list.items) AddItem(item, out);
    font_ = nullptr;
    bold_ = nullptr;
    textures_ = nullptr;
}

}  // namespace eng
