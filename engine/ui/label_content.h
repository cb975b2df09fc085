// What a text label shows, shared by screen labels and world labels: the text, its font, size,
// alignment and whether it is rich text (inline sprites and the &lt; &gt; &amp; entities).
// Numbers are whatever decimal text the game puts in.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/assets/reflect.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/ui_types.h"

namespace eng {

class SpriteLibrary;

class LabelContent {
public:
    static constexpr const char* kDefaultFont = "DejaVu Sans";

    std::string text;
    std::string font = kDefaultFont;  // a font name; the renderer finds the file
    float fontSize = 36;              // line height, in the label's units
    TextAlign alignment = TextAlign::MiddleCenter;
    bool richText = true;

    // The text as runs, parsed again only when the text, the rich-text flag or the sprite
    // library changed since the last call.
    const std::shared_ptr<const TextRuns>& Runs(SpriteLibrary* sprites);

    static void Describe(Fields<LabelContent>& f) {
        f.Field("text", &LabelContent::text)
            .Field("font", &LabelContent::font)
            .Field("fontSize", &LabelContent::fontSize)
            .Field("alignment", &LabelContent::alignment)
            .Field("richText", &LabelContent::richText);
    }

private:
    std::shared_ptr<const TextRuns> runs_;
    std::string parsedText_;
    bool parsedRich_ = false;
    const SpriteLibrary* parsedLibrary_ = nullptr;
    uint64_t parsedGeneration_ = 0;
};

}  // namespace eng
