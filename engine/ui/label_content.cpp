/*
 * Caches the parsed runs of a label and rebuilds them when an input differs.
 */
#include "engine/ui/label_content.h"

#include "engine/ui/sprite_library.h"

namespace eng {

const std::shared_ptr<const TextRuns>& LabelContent::Runs(SpriteLibrary* sprites) {
    const uint64_t generation = sprites ? sprites->Generation() : 0;
    if (runs_ && parsedText_ == text && parsedRich_ == richText && parsedLibrary_ == sprites &&
        parsedGeneration_ == generation)
        return runs_;
    SpriteLookup lookup;
    if (sprites) lookup = [sprites](std::string_view n) { return sprites->Find(n); };
    // Builds a new object instead of changing the old one, so whoever still shares the earlier
    // runs keeps them intact.
    runs_ = std::make_shared<const TextRuns>(richText ? RichText::Parse(text, lookup) : RichText::Plain(text));
    parsedText_ = text;
    parsedRich_ = richText;
    parsedLibrary_ = sprites;
    parsedGeneration_ = generation;
    return runs_;
}

}  // namespace eng
