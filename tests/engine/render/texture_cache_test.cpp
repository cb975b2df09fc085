// Images reach the backends decoded: the render system's texture cache reads PNGs below the
// asset folder once, remembers what is missing, and never reads outside the folder.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/image.h"
#include "engine/render/texture_cache.h"
#include "support/harness.h"
#include "support/temp_dir.h"

namespace {

TEST(RenderTextureCache, DecodesOnceAndRefusesWhatItCannotRead) {
    test::TempDir dir;
    dir.Write("assets/textures/broken.png", "not a png");
    eng::Image img;
    img.width = 3;
    img.height = 2;
    img.rgba.assign(3 * 2 * 4, 0);
    img.rgba[0] = 200;  // the top-left pixel's red
    std::string error;
    ASSERT_TRUE(eng::SavePng(dir / "assets/textures/tiny.png", img, error)) << error;
    // A readable image just outside the asset folder: refused by its name, never opened.
    ASSERT_TRUE(eng::SavePng(dir / "outside.png", img, error)) << error;
    eng::TextureCache cache(dir / "assets");

    struct Case {
        const char* name;
        const char* file;
        bool decoded;
        int warnings;  // over two asks
    };
    const Case cases[] = {
        {"an image below the folder", "textures/tiny.png", true, 0},
        {"no name: no texture", "", false, 0},
        {"missing: warned about once", "textures/none.png", false, 1},
        {"not a PNG: warned about once", "textures/broken.png", false, 1},
        {"reaching outside the folder", "../outside.png", false, 0},
        {"reaching outside from below", "textures/../../outside.png", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        const eng::Texture* first = cache.Get(c.file);
        EXPECT_EQ(cache.Get(c.file), first) << "decoded once, kept for the cache's life";
        EXPECT_EQ(log.Count(eng::LogLevel::Warning), c.warnings);
        ASSERT_EQ(first != nullptr, c.decoded);
        if (!first) continue;
        EXPECT_EQ(first->image.width, 3);
        EXPECT_EQ(first->image.height, 2);
        EXPECT_EQ(first->image.rgba[0], 200) << "rows from the top, as decoded";
        EXPECT_TRUE(first->mipmaps);
        EXPECT_FALSE(first->vFromTop) << "images are addressed from their bottom row";
    }
}

}  // namespace
