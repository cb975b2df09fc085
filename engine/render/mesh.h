// Triangle meshes: built-in primitives (Box, Sphere, Capsule, Cylinder, Plane, Quad) and
// simple OBJ files from assets/meshes/ (positions, normals, UVs, one sub-mesh per usemtl).
// Triangles wind so that (b − a) × (c − a) points outwards.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/reflect.h"
#include "engine/core/math.h"

namespace eng {

struct Vertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
};

class Mesh {
public:
    Mesh();
    Mesh(const Mesh& o);
    Mesh& operator=(const Mesh& o);
    // Unique for the life of the process (GPU copies are keyed by it).
    uint64_t Id() const { return id_; }

    std::string name;
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    struct SubMesh {
        uint32_t firstIndex = 0;
        uint32_t indexCount = 0;
        std::string material;  // the OBJ usemtl name
    };
    std::vector<SubMesh> subMeshes;
    Vec3 boundsMin, boundsMax;
    uint64_t version = 1;  // bumped when the data changes (GPU copies follow)

    void ComputeBounds();
    void AddSubMesh(uint32_t first, uint32_t count, std::string material = "");

    // A primitive by name, or meshes/<name>.obj under the asset folder; null (error logged)
    // when neither.
    static std::shared_ptr<Mesh> Load(const std::string& name, const std::string& assetRoot = "",
                                      std::string* error = nullptr);
    static std::shared_ptr<Mesh> Box();
    static std::shared_ptr<Mesh> Sphere(int segments = 12, int rings = 8);
    static std::shared_ptr<Mesh> Capsule(int segments = 16, int rings = 5);  // radius 0.5, height 2
    static std::shared_ptr<Mesh> Cylinder(int segments = 16);                // radius 0.5, height 2
    static std::shared_ptr<Mesh> Plane(int divisions = 10);                  // 10 × 10 on XZ, up
    static std::shared_ptr<Mesh> Quad();                                      // 1 × 1 on XY, facing −Z
    // Parses OBJ text; false with a message naming the line.
    static bool ParseObj(const std::string& text, const std::string& file, Mesh& out, std::string& error);

private:
    uint64_t id_;
};

template <> struct FieldCodec<std::shared_ptr<Mesh>> {
    static void Read(const Json& j, std::shared_ptr<Mesh>& v, ReadContext& c);
};

}  // namespace eng
