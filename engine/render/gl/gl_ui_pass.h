// Draws the UI draw list on top of the 3D frame: coloured and sprite quads, fills, text
// (FreeType glyphs of DejaVu Sans) with inline sprites, and labels placed in the world.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/font.h"

namespace eng {

class GlBackend;
struct FrameData;
struct UiDrawList;
struct TextRun;
class SpriteSet;
struct SpriteCell;

class GlUiPass {
public:
    // Installs itself as the backend's UI pass; fonts come from the assets' fonts/ folder.
    static std::unique_ptr<GlUiPass> Create(GlBackend& backend, std::string& error);
    ~GlUiPass();

    void Draw(const FrameData& frame);
    FontAtlas& Font() { return font_; }

    struct Vertex {
        float x, y, z;
        float u, v;
        float r, g, b, a;
    };

private:
    explicit GlUiPass(GlBackend& b) : backend_(b) {}
    bool Init(std::string& error);
    unsigned SpriteTexture(const SpriteSet& set, float& invW, float& invH);
    void Flush();
    void Bind(unsigned texture);
    void Quad(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d);
    void DrawList(const UiDrawList& list, const FrameData& frame);

    GlBackend& backend_;
    FontAtlas font_;
    unsigned program_ = 0, vao_ = 0, vbo_ = 0;
    int uTransform_ = -1, uTex_ = -1;
    unsigned fontTex_ = 0, white_ = 0;
    uint64_t fontVersion_ = 0;
    unsigned boundTex_ = 0;
    size_t capacity_ = 0;
    std::vector<Vertex> verts_;
    struct SpriteTex {
        unsigned tex = 0;
        int w = 1, h = 1;
    };
    std::map<std::string, SpriteTex> sprites_;
};

}  // namespace eng
