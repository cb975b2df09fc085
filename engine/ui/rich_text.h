// Label text as the renderer draws it: runs of text and inline sprites.
//
// With rich text on, the only tag is <sprite="NAME" index=N>, written exactly so, which draws
// cell N of sprite set NAME at line height. A set that does not exist or an index out of range
// draws nothing and the tag is gone. &lt; &gt; and &amp; stand for < > and &; anything else in
// angle brackets is drawn as it is. Player-typed text goes through Escape() before it is put
// into a rich label so it always draws literally.
//
// Every run's text is valid UTF-8: malformed bytes are drawn as U+FFFD.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/sprite_library.h"

namespace eng {

struct TextRun {
    enum class Kind { Text, Sprite };
    Kind kind = Kind::Text;
    std::string text;  // Text runs
    // Sprite runs: the set, the cell index, and the set itself for the renderer.
    std::string spriteSet;
    int spriteIndex = -1;
    std::shared_ptr<const SpriteSet> set;

    static TextRun Text(std::string t) {
        TextRun r;
        r.text = std::move(t);
        return r;
    }
    static TextRun Sprite(std::string setName, int index, std::shared_ptr<const SpriteSet> s = nullptr) {
        TextRun r;
        r.kind = Kind::Sprite;
        r.spriteSet = std::move(setName);
        r.spriteIndex = index;
        r.set = std::move(s);
        return r;
    }
    bool operator==(const TextRun& o) const {
        return kind == o.kind && text == o.text && spriteSet == o.spriteSet && spriteIndex == o.spriteIndex;
    }
};

using TextRuns = std::vector<TextRun>;

class RichText {
public:
    // Rich text on. A null lookup knows no sets (every sprite tag draws nothing).
    static TextRuns Parse(std::string_view source, const SpriteLookup& lookup);
    // Rich text off: the whole text as one run, drawn literally.
    static TextRuns Plain(std::string_view source);
    // Encodes & < > so that the text draws literally in a rich label.
    static std::string Escape(std::string_view text);
    // The text runs joined, with each sprite as U+FFFC (logs, tests, accessibility).
    static std::string Flatten(const TextRuns& runs);
};

}  // namespace eng
