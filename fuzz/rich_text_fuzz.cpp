// Label text as rich text: the bytes are a label's text, parsed with the game's sprite sets (and
// one with named cells made in code). Besides not crashing, the parse keeps the promises labels
// rely on: every text run is valid UTF-8, every sprite run draws a cell that exists, and escaped
// player text draws literally, with no sprite in it.
#include <memory>

#include "engine/assets/asset_database.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/sprite_library.h"
#include "engine/ui/utf8.h"
#include "fuzz/fuzz_workspace.h"

namespace {

struct Library {
    eng::AssetDatabase assets{ARENA_SOURCE_ASSETS};
    eng::SpriteLibrary sprites{&assets};
    Library() {
        auto powers = std::make_shared<eng::SpriteSet>();
        powers->name = "powers";
        powers->Add({"bolt", 0, 0, 32, 32});
        powers->Add({"shield", 32, 0, 32, 32});
        sprites.Add("powers", powers);
    }
};

void Check(const eng::TextRuns& runs) {
    for (const eng::TextRun& r : runs) {
        if (r.kind == eng::TextRun::Kind::Text) {
            fuzz::Require(eng::Utf8::IsValid(r.text), "a text run is valid UTF-8");
        } else {
            fuzz::Require(r.set && r.set->Cell(r.spriteIndex), "a sprite run draws a cell of its set");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Library* library = [] {
        fuzz::Quiet();
        return new Library;
    }();
    const std::string_view text = fuzz::Bytes(data, size);
    const eng::TextRuns runs = eng::RichText::Parse(text, library->sprites.Lookup());
    Check(runs);
    (void)eng::RichText::Flatten(runs);

    const eng::TextRuns plain = eng::RichText::Plain(text);
    Check(plain);
    const eng::TextRuns escaped = eng::RichText::Parse(eng::RichText::Escape(text), library->sprites.Lookup());
    Check(escaped);
    for (const eng::TextRun& r : escaped) fuzz::Require(r.kind == eng::TextRun::Kind::Text, "escaped text has no sprite");
    fuzz::Require(eng::RichText::Flatten(escaped) == eng::RichText::Flatten(plain), "escaped text draws literally");
    return 0;
}
