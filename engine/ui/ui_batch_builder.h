// Turns the UI draw list into the renderer's batch: image quads and fills with the UVs of their
// sprite cells, and text laid out into glyph quads (lines of runs with inline sprites) with the
// font's metrics. Layout happens here, on the UI side, so backends only upload and draw.
#pragma once

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/font.h"
#include "engine/render/ui_batch.h"
#include "engine/ui/draw_list.h"

namespace eng {

class Camera;
class Texture;
class TextureCache;

class UiBatchBuilder {
public:
    // Where the frame is seen from: the drawable's pixels, and the camera that world labels are
    // sized for (none: world labels are not drawn, as there is no 3D view to put them in).
    struct View {
        int width = 0, height = 0;
        const Camera* camera = nullptr;
    };

    // Replaces `out`: the world labels first (under the canvases), then the canvas items in
    // draw order. Glyphs missing from the atlas are rasterised now. Labels whose font name
    // says "Bold" draw with `bold` when one is given, all others with `font`.
    void Build(const UiDrawList& list, const View& view, FontAtlas& font, TextureCache& textures, UiBatch& out,
               FontAtlas* bold = nullptr);

    static bool NamesBold(const std::string& fontName) { return fontName.find("Bold") != std::string::npos; }

private:
    // A line of text: the runs on it, each with its part of the text up to a newline.
    struct Line {
        std::vector<const TextRun*> runs;
        std::vector<std::string> texts;
        float width = 0;
    };

    void AddItem(const UiDrawItem& item, UiBatch& out);
    void AddWorldLabel(const UiWorldLabel& label, Vec3 cameraPosition, float screenScale, UiBatch& out);
    // Lays text out inside a box of layout units; `unitPx` is how many raster pixels one layout
    // unit covers, so that glyphs are rasterised at the size they show on screen. `emit` gets
    // each quad's corners in layout units, its UVs, texture and colour.
    template <class Emit>
    void LayoutText(FontAtlas& font, const TextRuns& runs, float fontSize, float unitPx, Vec2 boxMin, Vec2 boxSize, TextAlign align,
                    Color color, const Emit& emit);
    void SplitLines(const TextRuns& runs);
    // The decoded sheet of a sprite set, or null when it cannot be read.
    const Texture* SpriteTexture(const SpriteSet& set);

    FontAtlas& FaceFor(const std::string& fontName) { return bold_ && NamesBold(fontName) ? *bold_ : *font_; }

    FontAtlas* font_ = nullptr;
    FontAtlas* bold_ = nullptr;
    TextureCache* textures_ = nullptr;
    std::vector<Line> lines_;
    size_t lineCount_ = 0;
    std::vector<GlyphQuad> quads_;
};

}  // namespace eng
