/*
 * Builds a sprite set from JSON and keeps two views of it in step: the cell list, where a position
 * is the index, and the map from name to index. FromJson checks the keys and the image name, then
 * appends grid cells and after them listed cells through one helper that ends in Add. File order
 * therefore decides the indices: after a grid of 104 cells, the first listed cell has index 104.
 */
#include "engine/ui/sprite_set.h"

#include <cctype>
#include <cstdint>

#include "engine/assets/asset_database.h"
#include "engine/assets/asset_name.h"

namespace eng {

int SpriteSet::IndexOf(std::string_view cellName) const {
    auto it = byName_.find(cellName);
    return it == byName_.end() ? -1 : it->second;
}

// Every check runs before either container changes, so a refused cell leaves the set as it was.
// Unnamed cells skip the map: there can be many of them, reachable by index alone.
bool SpriteSet::Add(SpriteCell cell) {
    if (cell.w <= 0 || cell.h <= 0 || cell.x < 0 || cell.y < 0) return false;
    if (int(cells_.size()) >= kMaxCells) return false;
    if (!cell.name.empty()) {
        if (byName_.count(cell.name)) return false;
        // The size before the append is the index this cell is about to get, so the name is
        // recorded before push_back.
        byName_[cell.name] = int(cells_.size());
    }
    cells_.push_back(std::move(cell));
    return true;
}

namespace {
// Reports keys outside the allowed list, so a misspelt optional key such as "spaceing" is an error
// instead of quietly leaving the default in place.
void CheckKeys(const Json& j, ReadContext& c, std::initializer_list<const char*> allowed) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool ok = false;
        for (const char* a : allowed) ok = ok || it.key() == a;
        if (!ok) {
            auto scope = c.Key(it.key());
            c.Fail("unknown key");
        }
    }
}

// The minimum applies to a value that was read; an absent optional key returns the fallback
// unchecked.
int ReadInt(const Json& j, const char* key, ReadContext& c, int fallback, int min, bool required) {
    if (!j.contains(key)) {
        if (required) c.Fail(std::string("needs \"") + key + "\"");
        return fallback;
    }
    auto scope = c.Key(key);
    int v = 0;
    FieldCodec<int>::Read(j[key], v, c);
    if (v < min) c.Fail("must be at least " + std::to_string(min));
    return v;
}

bool EndsWithPng(const std::string& s) {
    // At least one character must stand before the extension, so ".png" alone is refused.
    if (s.size() < 5) return false;
    std::string tail = s.substr(s.size() - 4);
    // The cast matters because tolower is undefined for negative char values, which UTF-8 bytes
    // can be.
    for (char& ch : tail) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return tail == ".png";
}
}  // namespace

std::shared_ptr<SpriteSet> SpriteSet::FromJson(const Json& j, ReadContext& c) {
    if (!j.is_object()) c.Expected("object", j);
    CheckKeys(j, c, {"image", "grid", "cells"});
    auto set = std::make_shared<SpriteSet>();
    set->name = AssetBaseName(c.File());
    if (!j.contains("image")) c.Fail("a sprite set needs an \"image\"");
    {
        auto scope = c.Key("image");
        FieldCodec<std::string>::Read(j["image"], set->image, c);
        // The length test keeps the subtraction from wrapping on short names. "flags.png" leaves
        // "flags", which must pass the same check as an asset name.
        std::string stem = set->image.size() > 4 ? set->image.substr(0, set->image.size() - 4) : std::string();
        if (!EndsWithPng(set->image) || !AssetDatabase::ValidName(stem))
            c.Fail("expected the file name of a PNG image in assets/sprites/, found '" + set->image + "'");
    }
    auto addCell = [&](SpriteCell cell) {
        // Add answers just false for every refusal, so the duplicate name and the full set are
        // tested here first to get messages of their own.
        if (!cell.name.empty() && set->IndexOf(cell.name) >= 0) c.Fail("cell name '" + cell.name + "' is used twice");
        if (set->Count() >= kMaxCells) c.Fail("more than " + std::to_string(kMaxCells) + " cells");
        if (!set->Add(std::move(cell))) c.Fail("cell has no area");
    };
    if (j.contains("grid")) {
        auto scope = c.Key("grid");
        const Json& g = j["grid"];
        if (!g.is_object()) c.Expected("object", g);
        CheckKeys(g, c, {"cellWidth", "cellHeight", "columns", "count", "spacing", "names"});
        const int w = ReadInt(g, "cellWidth", c, 0, 1, true);
        const int h = ReadInt(g, "cellHeight", c, 0, 1, true);
        const int columns = ReadInt(g, "columns", c, 0, 1, true);
        const int count = ReadInt(g, "count", c, 0, 0, true);
        const int spacing = ReadInt(g, "spacing", c, 0, 0, false);
        // Checked ahead of the loop so that an oversized count is reported before any cell is
        // built.
        if (count > kMaxCells) {
            auto k = c.Key("count");
            c.Fail("more than " + std::to_string(kMaxCells) + " cells");
        }
        std::vector<std::string> names;
        if (g.contains("names")) {
            auto k = c.Key("names");
            FieldCodec<std::vector<std::string>>::Read(g["names"], names, c);
            if (names.size() > size_t(count)) c.Fail("more names than cells");
        }
        for (int i = 0; i < count; ++i) {
            SpriteCell cell;
            // In 64 bits: a cell size and a spacing near int's limit add up past it.
            const int64_t x = int64_t(i % columns) * (int64_t(w) + spacing);
            // With 13 columns of 64 by 48 and no spacing, cell 15 is column 2 of row 1, at x 128,
            // y 48.
            const int64_t y = int64_t(i / columns) * (int64_t(h) + spacing);
            if (x > INT32_MAX || y > INT32_MAX) c.Fail("grid is larger than any image");
            cell.x = int(x);
            cell.y = int(y);
            cell.w = w;
            cell.h = h;
            if (size_t(i) < names.size()) cell.name = names[size_t(i)];
            addCell(std::move(cell));
        }
    }
    if (j.contains("cells")) {
        auto scope = c.Key("cells");
        const Json& list = j["cells"];
        if (!list.is_array()) c.Expected("array", list);
        for (size_t i = 0; i < list.size(); ++i) {
            auto k = c.Index(i);
            const Json& e = list[i];
            if (!e.is_object()) c.Expected("object", e);
            CheckKeys(e, c, {"name", "x", "y", "w", "h"});
            SpriteCell cell;
            if (e.contains("name")) {
                auto n = c.Key("name");
                FieldCodec<std::string>::Read(e["name"], cell.name, c);
            }
            cell.x = ReadInt(e, "x", c, 0, 0, true);
            cell.y = ReadInt(e, "y", c, 0, 0, true);
            cell.w = ReadInt(e, "w", c, 0, 1, true);
            cell.h = ReadInt(e, "h", c, 0, 1, true);
            addCell(std::move(cell));
        }
    }
    return set;
}

}  // namespace eng
