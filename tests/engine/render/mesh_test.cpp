// OBJ meshes: a face refers only to vertices the file has, however its index is written.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/mesh.h"

namespace {

TEST(RenderMeshObj, FaceIndicesOutsideTheFileAreRefused) {
    const std::string vertices = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    struct Case {
        const char* face;
        const char* error;  // empty: loads
    };
    const Case cases[] = {
        {"f 1 2 3", ""},
        {"f -3 -2 -1", ""},
        {"f 1 2 4", "m.obj:4: face refers to a missing vertex"},
        // Beyond int: they must not wrap round to a vertex that exists.
        {"f 1 2 4294967297", "m.obj:4: face refers to a missing vertex"},
        {"f 1 2 -4294967295", "m.obj:4: face refers to a missing vertex"},
        {"f 1 2 99999999999999999999", "m.obj:4: face refers to a missing vertex"},
        {"f 1/4294967297 2 3", "m.obj:4: face refers to a missing texture coordinate"},
        {"f 1 2 3x", "m.obj:4: bad face index '3x'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        eng::Mesh mesh;
        std::string error;
        const bool ok = eng::Mesh::ParseObj(vertices + c.face + "\n", "m.obj", mesh, error);
        EXPECT_EQ(ok, std::string(c.error).empty()) << error;
        EXPECT_EQ(error, c.error);
        if (ok) {
            EXPECT_EQ(mesh.indices.size(), 3u);
        }
    }
}

}  // namespace
