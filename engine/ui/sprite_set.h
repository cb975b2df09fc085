// A sprite set: one atlas image in assets/sprites/ cut into cells, found by index or by name
// (flags, icons, the power symbols drawn inside labels). Assets in assets/sprites/NAME.json:
//
//   { "image": "flags.png",
//     "grid": { "cellWidth": 64, "cellHeight": 48, "columns": 13, "count": 104, "spacing": 0,
//               "names": ["fr", "de", ...] },
//     "cells": [ { "name": "star", "x": 0, "y": 400, "w": 32, "h": 32 } ] }
//
// Grid cells come first, row by row from the image's top-left corner; listed cells follow.
// Cell pixels count from the top-left corner of the image, as image editors show them. The
// pixels themselves are loaded by the renderer; the set only keeps the file name.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/reflect.h"

namespace eng {

struct SpriteCell {
    std::string name;  // may be empty
    int x = 0, y = 0, w = 0, h = 0;
};

class SpriteSet {
public:
    static constexpr const char* kAssetDir = "sprites";
    static constexpr int kMaxCells = 65536;

    std::string name;   // the asset name
    std::string image;  // file name of the atlas in assets/sprites/

    int Count() const { return int(cells_.size()); }
    // Null when out of range (any index, however large or negative, is safe).
    const SpriteCell* Cell(int64_t index) const {
        return index >= 0 && index < int64_t(cells_.size()) ? &cells_[size_t(index)] : nullptr;
    }
    // -1 when no cell has that name.
    int IndexOf(std::string_view cellName) const;
    const std::vector<SpriteCell>& Cells() const { return cells_; }

    // Appends a cell; false when the size is not positive, the set is full, or the name is
    // already taken.
    bool Add(SpriteCell cell);

    static std::shared_ptr<SpriteSet> FromJson(const Json& j, ReadContext& c);

private:
    std::vector<SpriteCell> cells_;
    std::map<std::string, int, std::less<>> byName_;
};

}  // namespace eng
