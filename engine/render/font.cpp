/*
 * Turns UTF-8 text into textured quads. Layout and Measure decode one code point at a time and ask
 * Get for its glyph; Get rasterises it with FreeType on first use, packs it into the atlas in rows
 * and caches it by code point and size. Until Open has succeeded, Get returns an empty glyph and
 * the line metrics fall back to shares of the size. The face has one active size, which glyph
 * loading and metrics both switch through SetSize.
 */
#include "engine/render/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

namespace eng {

FontAtlas::FontAtlas() {
    atlas_.image.width = atlas_.image.height = kSize;
    atlas_.image.rgba.assign(size_t(kSize) * kSize * 4, 0);
    // Glyphs sit one pixel apart, so smaller mip levels would blend neighbours together.
    atlas_.mipmaps = false;
    atlas_.vFromTop = true;
}

FontAtlas::~FontAtlas() {
    // The face belongs to the library, so it must be released first.
    if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
    if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

bool FontAtlas::Open(const std::string& path, std::string& error) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
        error = "FreeType could not start";
        return false;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(lib, path.c_str(), 0, &face) != 0) {
        FT_Done_FreeType(lib);
        error = path + ": not a readable font";
        return false;
    }
    // Stored once both steps have worked, so a failed Open leaves the members as they were.
    library_ = lib;
    face_ = face;
    return true;
}

void FontAtlas::SetSize(int px) {
    if (px == currentSize_) return;
    FT_Set_Pixel_Sizes(static_cast<FT_Face>(face_), 0, FT_UInt(px));
    currentSize_ = px;
}

// Needs i < s.size(). The lead byte gives the length and each later byte adds six bits: E2 82 AC
// starts as 0x2, becomes 0x82, then 0x20AC, and i moves on by 3.
uint32_t FontAtlas::NextCodepoint(std::string_view s, size_t& i) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    uint32_t cp = 0;
    size_t extra = 0;
    if (c < 0x80) {
        ++i;
        return c;
    } else if ((c & 0xE0) == 0xC0) {
        cp = c & 0x1F;
        extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
        cp = c & 0x0F;
        extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
        cp = c & 0x07;
        extra = 3;
    } else {
        ++i;
        return 0xFFFD;
    }
    for (size_t k = 1; k <= extra; ++k) {
        if (i + k >= s.size() || (b(i + k) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    i += extra + 1;
    // Here i has already passed the whole sequence, so an encoded surrogate yields one U+FFFD for
    // its three bytes.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
    return cp;
}

// The reference points into glyphs_. Later insertions leave it valid, but a full atlas clears the
// map, so copy what must outlive the next call.
const Glyph& FontAtlas::Get(uint32_t codepoint, int pixelSize) {
    static const Glyph none;
    if (!face_) return none;
    pixelSize = std::clamp(pixelSize, 4, 256);
    auto key = std::make_pair(codepoint, pixelSize);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
    FT_Face face = static_cast<FT_Face>(face_);
    SetSize(pixelSize);
    Glyph g;
    FT_UInt index = FT_Get_Char_Index(face, codepoint);
    // Index 0 means the font lacks the character. If U+FFFD is lacking too, index 0 loads the
    // font's own missing-glyph shape.
    if (index == 0 && codepoint != 0xFFFD) index = FT_Get_Char_Index(face, 0xFFFD);
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) == 0) {
        FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        g.width = int(bm.width);
        g.height = int(bm.rows);
        g.bearingX = slot->bitmap_left;
        g.bearingY = slot->bitmap_top;
        // FreeType advances are in 1/64 pixel: 640 is 10 pixels.
        g.advance = float(slot->advance.x) / 64.0f;
        g.valid = true;
        if (g.width > 0 && g.height > 0 && g.width < kSize - 2 && g.height < kSize - 2) {
            // Starts a new row when the glyph and its gap do not fit: pen 1000 plus width 30 plus
            // 1 is 1031, past 1024. The size test above guarantees a fit at pen 1.
            if (penX_ + g.width + 1 >= kSize) {
                penX_ = 1;
                penY_ += rowHeight_ + 1;
                rowHeight_ = 0;
            }
            if (penY_ + g.height + 1 >= kSize) {
                // Full: start over (glyphs are rasterised again on demand).
                std::fill(atlas_.image.rgba.begin(), atlas_.image.rgba.end(), 0);
                glyphs_.clear();
                penX_ = penY_ = 1;
                rowHeight_ = 0;
            }
            for (int y = 0; y < g.height; ++y)
                for (int x = 0; x < g.width; ++x) {
                    uint8_t a = bm.buffer[size_t(y) * size_t(std::abs(bm.pitch)) + size_t(x)];
                    size_t o = (size_t(penY_ + y) * kSize + size_t(penX_ + x)) * 4;
                    uint8_t* px = &atlas_.image.rgba[o];
                    px[0] = px[1] = px[2] = 255;
                    px[3] = a;
                }
            g.u0 = float(penX_) / kSize;
            g.v0 = float(penY_) / kSize;
            g.u1 = float(penX_ + g.width) / kSize;
            g.v1 = float(penY_ + g.height) / kSize;
            penX_ += g.width + 1;
            rowHeight_ = std::max(rowHeight_, g.height);
            ++atlas_.version;
        } else {
            // Blank glyphs such as the space, and ones too big for the atlas, keep their advance
            // but give no quad.
            g.width = g.height = 0;
        }
    }
    // Failed loads are cached too, with zero advance, so they are not retried on every call.
    return glyphs_[key] = g;
}

float FontAtlas::LineHeight(int pixelSize) {
    if (!face_) return float(pixelSize) * 1.2f;
    pixelSize = std::clamp(pixelSize, 4, 256);
    auto it = metrics_.find(pixelSize);
    if (it == metrics_.end()) {
        // The face's metrics describe its active size, so the size must be set before they are
        // read.
        SetSize(pixelSize);
        FT_Face face = static_cast<FT_Face>(face_);
        float h = float(face->size->metrics.height) / 64.0f;
        float a = float(face->size->metrics.ascender) / 64.0f;
        it = metrics_.emplace(pixelSize, std::make_pair(h, a)).first;
    }
    return it->second.first;
}

float FontAtlas::Ascender(int pixelSize) {
    // Called for its side effect of filling metrics_. Without a font nothing is stored and the 0.8
    // share is returned.
    LineHeight(pixelSize);
    auto it = metrics_.find(std::clamp(pixelSize, 4, 256));
    return it == metrics_.end() ? float(pixelSize) * 0.8f : it->second.second;
}

float FontAtlas::Measure(std::string_view utf8, int pixelSize) {
    float w = 0;
    for (size_t i = 0; i < utf8.size();) w += Get(NextCodepoint(utf8, i), pixelSize).advance;
    return w;
}

void FontAtlas::Layout(std::string_view utf8, int pixelSize, float& penX, std::vector<GlyphQuad>& out) {
    for (size_t i = 0; i < utf8.size();) {
        const Glyph& g = Get(NextCodepoint(utf8, i), pixelSize);
        if (g.width > 0 && g.height > 0) {
            // The quad is snapped to whole pixels while penX keeps its fraction, so rounding does
            // not add up: pen 10.4 with bearing 1 gives x0 = 11.
            float x0 = std::round(penX) + float(g.bearingX);
            float y1 = float(g.bearingY);
            // y runs up but v runs down, so the bottom edge y0 takes v1 and the top edge takes v0.
            out.push_back({x0, y1 - float(g.height), x0 + float(g.width), y1, g.u0, g.v1, g.u1, g.v0});
        }
        penX += g.advance;
    }
}

}  // namespace eng
