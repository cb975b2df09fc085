#include "engine/render/gl/gl_ui_pass.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/engine.h"
#include "engine/render/render_system.h"
#include "engine/core/log.h"
#include "engine/core/matrix.h"
#include "engine/render/gl/gl_api.h"
#include "engine/render/gl/gl_backend.h"
#include "engine/render/texture.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/ui_image.h"

namespace eng {

namespace {

constexpr const char* kUiVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uTransform;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uTransform * vec4(aPos, 1.0);
}
)";

constexpr const char* kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vColor * texture(uTex, vUv); }
)";

using Emit = std::function<void(Vec2 p0, Vec2 p1, float u0, float v0, float u1, float v1, unsigned tex, Color c)>;

// Lines of runs, split at newlines.
struct Line {
    std::vector<const TextRun*> runs;
    std::vector<std::string> texts;  // per run: the text part on this line
    float width = 0;
};

}  // namespace

std::unique_ptr<GlUiPass> GlUiPass::Create(GlBackend& backend, std::string& error) {
    std::unique_ptr<GlUiPass> p(new GlUiPass(backend));
    if (!p->Init(error)) return nullptr;
    GlUiPass* raw = p.get();
    backend.SetUiPass([raw](const FrameData& f) { raw->Draw(f); });
    return p;
}

GlUiPass::~GlUiPass() {
    backend_.SetUiPass({});
    if (!gl::DeleteBuffers) return;
    if (vbo_) gl::DeleteBuffers(1, &vbo_);
    if (vao_) gl::DeleteVertexArrays(1, &vao_);
    if (program_) gl::DeleteProgram(program_);
    if (fontTex_) gl::DeleteTextures(1, &fontTex_);
    if (white_) gl::DeleteTextures(1, &white_);
}

bool GlUiPass::Init(std::string& error) {
    program_ = backend_.BuildProgram(kUiVertex, kUiFragment, error);
    if (!program_) return false;
    uTransform_ = gl::GetUniformLocation(program_, "uTransform");
    uTex_ = gl::GetUniformLocation(program_, "uTex");
    gl::GenVertexArrays(1, &vao_);
    gl::GenBuffers(1, &vbo_);
    gl::BindVertexArray(vao_);
    gl::BindBuffer(GL_ARRAY_BUFFER, vbo_);
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(0));
    gl::EnableVertexAttribArray(1);
    gl::VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(12));
    gl::EnableVertexAttribArray(2);
    gl::VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(20));
    gl::BindVertexArray(0);
    const uint8_t white[4] = {255, 255, 255, 255};
    white_ = backend_.MakeTexture(1, 1, white, false);
    // The game's copy first, then the build's assets, then the system's font.
    RenderSystem* rs = RenderSystem::Current();
    std::vector<std::string> candidates;
    if (rs && !rs->AssetRoot().empty()) candidates.push_back(rs->AssetRoot() + "/fonts/DejaVuSans.ttf");
#ifdef ARENA_SOURCE_ASSETS
    candidates.push_back(std::string(ARENA_SOURCE_ASSETS) + "/fonts/DejaVuSans.ttf");
#endif
    candidates.push_back("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    std::string fontError;
    for (const auto& path : candidates)
        if (font_.Open(path, fontError)) break;
    if (!font_.IsOpen()) Log::Error("text will not be drawn: ", fontError);
    fontTex_ = backend_.MakeTexture(FontAtlas::kSize, FontAtlas::kSize, font_.Pixels().data(), false);
    fontVersion_ = font_.Version();
    return true;
}

unsigned GlUiPass::SpriteTexture(const SpriteSet& set, float& invW, float& invH) {
    RenderSystem* rs = RenderSystem::Current();
    const Texture* texture = rs ? rs->Textures().Get("sprites/" + set.image) : nullptr;
    unsigned t = backend_.TextureFor(texture);
    const int w = t ? texture->image.width : 0, h = t ? texture->image.height : 0;
    invW = w > 0 ? 1.0f / float(w) : 0.0f;
    invH = h > 0 ? 1.0f / float(h) : 0.0f;
    return t;
}

void GlUiPass::Bind(unsigned texture) {
    if (texture == boundTex_) return;
    Flush();
    boundTex_ = texture;
}

void GlUiPass::Quad(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d) {
    verts_.push_back(a);
    verts_.push_back(b);
    verts_.push_back(c);
    verts_.push_back(a);
    verts_.push_back(c);
    verts_.push_back(d);
}

void GlUiPass::Flush() {
    if (verts_.empty()) return;
    if (boundTex_ == fontTex_ && font_.Version() != fontVersion_) {
        // New glyphs were rasterised while laying this text out.
        backend_.UpdateTexture(fontTex_, 0, 0, FontAtlas::kSize, FontAtlas::kSize, font_.Pixels().data());
        fontVersion_ = font_.Version();
    }
    gl::BindTexture(GL_TEXTURE_2D, boundTex_ ? boundTex_ : white_);
    gl::BindVertexArray(vao_);
    GlBackend::StreamToBuffer(vbo_, capacity_, verts_.data(), verts_.size() * sizeof(Vertex));
    gl::DrawArrays(GL_TRIANGLES, 0, GLsizei(verts_.size()));
    verts_.clear();
}

namespace {

void SplitLines(const TextRuns& runs, std::vector<Line>& lines) {
    lines.assign(1, Line{});
    for (const TextRun& r : runs) {
        if (r.kind == TextRun::Kind::Sprite) {
            lines.back().runs.push_back(&r);
            lines.back().texts.emplace_back();
            continue;
        }
        size_t start = 0;
        while (true) {
            size_t nl = r.text.find('\n', start);
            lines.back().runs.push_back(&r);
            lines.back().texts.push_back(r.text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
            if (nl == std::string::npos) break;
            lines.emplace_back();
            start = nl + 1;
        }
    }
}

}  // namespace

// Lays text out inside a box of layout units. `unitPx` is how many raster pixels one layout
// unit is (so glyphs are drawn at their real size on screen).
static void LayoutText(FontAtlas& font, const TextRuns& runs, float fontSize, float unitPx, Vec2 boxMin,
                       Vec2 boxSize, TextAlign align, Color color, unsigned fontTex,
                       const std::function<unsigned(const SpriteSet&, float&, float&)>& spriteTex, const Emit& emit) {
    if (!font.IsOpen() || fontSize <= 0 || unitPx <= 0) return;
    const int px = std::clamp(int(std::lround(fontSize * unitPx)), 4, 256);
    const float toUnits = fontSize / float(px);  // raster pixels to layout units
    const float lineH = font.LineHeight(px) * toUnits;
    const float ascender = font.Ascender(px) * toUnits;
    std::vector<Line> lines;
    SplitLines(runs, lines);
    for (Line& l : lines) {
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
    const int col = int(align) % 3, row = int(align) / 3;  // left/center/right, top/middle/bottom
    const float total = lineH * float(lines.size());
    float top = boxMin.y + boxSize.y;
    if (row == 1) top = boxMin.y + (boxSize.y + total) * 0.5f;
    else if (row == 2) top = boxMin.y + total;
    std::vector<GlyphQuad> quads;
    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& l = lines[li];
        float x = boxMin.x;
        if (col == 1) x = boxMin.x + (boxSize.x - l.width) * 0.5f;
        else if (col == 2) x = boxMin.x + boxSize.x - l.width;
        const float baseline = top - ascender - lineH * float(li);
        for (size_t i = 0; i < l.runs.size(); ++i) {
            const TextRun& r = *l.runs[i];
            if (r.kind == TextRun::Kind::Sprite) {
                const SpriteCell* cell = r.set ? r.set->Cell(r.spriteIndex) : nullptr;
                if (!cell || cell->h <= 0) continue;
                float w = lineH * float(cell->w) / float(cell->h);
                float invW = 0, invH = 0;
                unsigned tex = spriteTex(*r.set, invW, invH);
                float bottom = baseline - (lineH - ascender) * 0.6f;
                if (tex && invW > 0)
                    emit({x, bottom}, {x + w, bottom + lineH * 0.95f}, float(cell->x) * invW,
                         1.0f - float(cell->y + cell->h) * invH, float(cell->x + cell->w) * invW, 1.0f - float(cell->y) * invH,
                         tex, Color(1, 1, 1, color.a));
                x += w;
                continue;
            }
            quads.clear();
            float pen = 0;
            font.Layout(l.texts[i], px, pen, quads);
            for (const GlyphQuad& q : quads)
                emit({x + q.x0 * toUnits, baseline + q.y0 * toUnits}, {x + q.x1 * toUnits, baseline + q.y1 * toUnits},
                     q.u0, q.v0, q.u1, q.v1, fontTex, color);
            x += pen * toUnits;
        }
    }
}

void GlUiPass::DrawList(const UiDrawList& list, const FrameData& f) {
    auto spriteTex = [this](const SpriteSet& s, float& iw, float& ih) { return SpriteTexture(s, iw, ih); };
    // Screen canvases, in pixels.
    Mat4 ortho = Mat4::Orthographic(0, float(f.width), 0, float(f.height), -1, 1);
    gl::UniformMatrix4fv(uTransform_, 1, GL_FALSE, ortho.m);
    for (const UiDrawItem& item : list.items) {
        const Affine2& m = item.toPixels;
        auto vertex = [&](Vec2 p, float u, float v, Color c) {
            Vec2 q = m.Apply(p);
            return Vertex{q.x, q.y, 0, u, v, c.r, c.g, c.b, c.a};
        };
        if (item.kind == UiDrawItem::Kind::Quad) {
            if (item.color.a <= 0.001f) continue;
            unsigned tex = 0;
            float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
            if (const SpriteCell* cell = item.Cell()) {
                float iw = 0, ih = 0;
                tex = SpriteTexture(*item.sprite, iw, ih);
                if (tex) {
                    u0 = float(cell->x) * iw;
                    u1 = float(cell->x + cell->w) * iw;
                    v0 = 1.0f - float(cell->y + cell->h) * ih;
                    v1 = 1.0f - float(cell->y) * ih;
                }
            }
            Bind(tex);
            const UiBox& b = item.box;
            auto at = [&](Vec2 unit) {
                Vec2 p{b.min.x + unit.x * b.size.x, b.min.y + unit.y * b.size.y};
                return vertex(p, u0 + (u1 - u0) * unit.x, v0 + (v1 - v0) * unit.y, item.color);
            };
            if (item.imageType == ImageType::Filled) {
                auto poly = UiImage::FillPolygon(item.fillMethod, item.fillAmount);
                for (size_t k = 1; k + 1 < poly.size(); ++k) {
                    verts_.push_back(at(poly[0]));
                    verts_.push_back(at(poly[k]));
                    verts_.push_back(at(poly[k + 1]));
                }
            } else {
                Quad(at({0, 0}), at({1, 0}), at({1, 1}), at({0, 1}));
            }
        } else if (item.runs && !item.runs->empty() && item.color.a > 0.001f) {
            const float unitPx = std::sqrt(m.a * m.a + m.b * m.b);
            LayoutText(font_, *item.runs, item.fontSize, unitPx, item.box.min, item.box.size, item.alignment, item.color,
                       fontTex_, spriteTex,
                       [&](Vec2 p0, Vec2 p1, float qu0, float qv0, float qu1, float qv1, unsigned tex, Color c) {
                           Bind(tex);
                           Quad(vertex(p0, qu0, qv0, c), vertex({p1.x, p0.y}, qu1, qv0, c), vertex(p1, qu1, qv1, c),
                                vertex({p0.x, p1.y}, qu0, qv1, c));
                       });
        }
    }
    Flush();
}

void GlUiPass::Draw(const FrameData& f) {
    const auto* list = static_cast<const UiDrawList*>(f.ui);
    if (!list) return;
    gl::UseProgram(program_);
    gl::Uniform1i(uTex_, 0);
    gl::ActiveTexture(GL_TEXTURE0);
    boundTex_ = 0;

    // Labels in the world first (names above characters), under the screen canvases.
    if (f.hasCamera && !list->worldLabels.empty()) {
        Mat4 viewProj = f.projection * f.view;
        gl::UniformMatrix4fv(uTransform_, 1, GL_FALSE, viewProj.m);
        auto spriteTex = [this](const SpriteSet& s, float& iw, float& ih) { return SpriteTexture(s, iw, ih); };
        for (const UiWorldLabel& l : list->worldLabels) {
            if (!l.runs || l.runs->empty() || l.color.a <= 0.001f) continue;
            float dist = std::max(0.1f, Distance(l.position, f.cameraPosition));
            float pxPerWorld = float(f.height) * f.projection.m[5] / (2.0f * dist);
            float unitPx = pxPerWorld * l.worldScale * std::fabs(l.scale.y);
            Vec2 origin{-l.pivot.x * l.size.x, -l.pivot.y * l.size.y};
            auto world = [&](Vec2 p, float u, float v, Color c) {
                Vec3 local{p.x * l.worldScale * l.scale.x, p.y * l.worldScale * l.scale.y, 0};
                Vec3 w = l.position + l.rotation * local;
                return Vertex{w.x, w.y, w.z, u, v, c.r, c.g, c.b, c.a};
            };
            LayoutText(font_, *l.runs, l.fontSize, unitPx, origin, l.size, l.alignment, l.color, fontTex_, spriteTex,
                       [&](Vec2 p0, Vec2 p1, float u0, float v0, float u1, float v1, unsigned tex, Color c) {
                           Bind(tex);
                           Quad(world(p0, u0, v0, c), world({p1.x, p0.y}, u1, v0, c), world(p1, u1, v1, c),
                                world({p0.x, p1.y}, u0, v1, c));
                       });
        }
        Flush();
    }
    DrawList(*list, f);
}

}  // namespace eng
