/*
 * Builds triangle meshes in code or from OBJ text and shares them by name. Load looks in a weak
 * cache first, then calls a primitive builder or hands a file's text to ParseObj. The builders
 * append geometry through Face, Lathe or their own loops and end with Finish, which needs the
 * complete index list. Id and version together tell a holder of derived data whether it is up to
 * date, so copying and assigning treat them differently.
 */
#include "engine/render/mesh.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "engine/assets/asset_database.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace eng {

namespace {
std::atomic<uint64_t> gNextMeshId{1};
}

Mesh::Mesh() : id_(gNextMeshId++) {}
// A copy is a mesh of its own: it takes the data and the version but draws a new id, so that
// changing it cannot pass for a change to the original.
Mesh::Mesh(const Mesh& o)
    : name(o.name), vertices(o.vertices), indices(o.indices), subMeshes(o.subMeshes), boundsMin(o.boundsMin),
      boundsMax(o.boundsMax), version(o.version), id_(gNextMeshId++) {}
// Keeps this mesh's id and steps its own version instead of taking o's, as equal version numbers
// could hide that the data under this id was replaced. Self-assignment leaves the version alone.
Mesh& Mesh::operator=(const Mesh& o) {
    if (this != &o) {
        name = o.name;
        vertices = o.vertices;
        indices = o.indices;
        subMeshes = o.subMeshes;
        boundsMin = o.boundsMin;
        boundsMax = o.boundsMax;
        ++version;
    }
    return *this;
}

void Mesh::ComputeBounds() {
    if (vertices.empty()) {
        boundsMin = boundsMax = Vec3{};
        return;
    }
    // Starting from a real vertex, not from zero, keeps the origin out of the box of a mesh that
    // lies away from it.
    boundsMin = boundsMax = vertices[0].position;
    for (const auto& v : vertices)
        for (int i = 0; i < 3; ++i) {
            boundsMin[i] = std::min(boundsMin[i], v.position[i]);
            boundsMax[i] = std::max(boundsMax[i], v.position[i]);
        }
}

void Mesh::AddSubMesh(uint32_t first, uint32_t count, std::string material) {
    subMeshes.push_back({first, count, std::move(material)});
}

namespace {

void Finish(Mesh& m, const char* name) {
    m.name = name;
    // Without sub-meshes the whole index list becomes one, so this has to run after the last
    // triangle is added.
    if (m.subMeshes.empty()) m.AddSubMesh(0, uint32_t(m.indices.size()));
    m.ComputeBounds();
}

// One quad face: corners in order so that the outward normal is (b − a) × (c − a).
void Face(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
    // Taken before the corners are added, so the indices below point at this face's own four
    // vertices. Faces share none, which lets neighbours have different normals along one edge.
    uint32_t base = uint32_t(m.vertices.size());
    m.vertices.push_back({a, n, {0, 0}});
    m.vertices.push_back({b, n, {1, 0}});
    m.vertices.push_back({c, n, {1, 1}});
    m.vertices.push_back({d, n, {0, 1}});
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + i);
}

// Appends a surface of revolution about Y from a profile of (radius, y, normal-radial, normal-y).
void Lathe(Mesh& m, const std::vector<Vec2>& profile, const std::vector<Vec2>& normals, int segments) {
    // Needs a normal for each profile row, at least two rows and at least one segment; fewer would
    // read past the list or divide by zero.
    uint32_t base = uint32_t(m.vertices.size());
    const int rows = int(profile.size());
    for (int r = 0; r < rows; ++r) {
        // One column more than there are segments: the last stands where the first does but has u
        // = 1 instead of 0, so a texture does not run backwards across the seam.
        for (int s = 0; s <= segments; ++s) {
            float a = float(s) / float(segments) * 2.0f * kPi;
            float ca = std::cos(a), sa = std::sin(a);
            Vec3 p{profile[size_t(r)].x * sa, profile[size_t(r)].y, profile[size_t(r)].x * ca};
            Vec3 n = Vec3{normals[size_t(r)].x * sa, normals[size_t(r)].y, normals[size_t(r)].x * ca}.Normalized();
            m.vertices.push_back({p, n, {float(s) / float(segments), float(r) / float(rows - 1)}});
        }
    }
    const uint32_t stride = uint32_t(segments + 1);
    for (int r = 0; r + 1 < rows; ++r)
        for (int s = 0; s < segments; ++s) {
            // i0 and i1 are neighbours in one row, i2 and i3 the ones above them. With base 0 and
            // 12 segments the stride is 13, so r = 1, s = 2 gives 15, 16, 28 and 29.
            uint32_t i0 = base + uint32_t(r) * stride + uint32_t(s);
            uint32_t i1 = i0 + 1, i2 = i0 + stride, i3 = i2 + 1;
            // Profile rows go upwards and angles turn from +Z towards +X.
            for (uint32_t i : {i0, i1, i2, i1, i3, i2}) m.indices.push_back(i);
        }
}

}  // namespace

std::shared_ptr<Mesh> Mesh::Box() {
    auto m = std::make_shared<Mesh>();
    const float h = 0.5f;
    Face(*m, {h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}, {1, 0, 0});
    Face(*m, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-h, -h, -h}, {-1, 0, 0});
    Face(*m, {-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h}, {0, 1, 0});
    Face(*m, {-h, -h, h}, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {0, -1, 0});
    Face(*m, {h, -h, h}, {h, h, h}, {-h, h, h}, {-h, -h, h}, {0, 0, 1});
    Face(*m, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h}, {0, 0, -1});
    Finish(*m, "Box");
    return m;
}

std::shared_ptr<Mesh> Mesh::Sphere(int segments, int rings) {
    auto m = std::make_shared<Mesh>();
    std::vector<Vec2> profile, normals;
    for (int r = 0; r <= rings; ++r) {
        // Runs from −90° to 90°, pole to pole, so the bands need rings + 1 rows. The defaults give
        // 9 rows of 13 vertices, 117 in all.
        float a = -kPi / 2 + kPi * float(r) / float(rings);
        profile.push_back({0.5f * std::cos(a), 0.5f * std::sin(a)});
        normals.push_back({std::cos(a), std::sin(a)});
    }
    Lathe(*m, profile, normals, segments);
    Finish(*m, "Sphere");
    return m;
}

std::shared_ptr<Mesh> Mesh::Capsule(int segments, int rings) {
    auto m = std::make_shared<Mesh>();
    std::vector<Vec2> profile, normals;
    const float r = 0.5f, half = 0.5f;  // cylinder part from −0.5 to 0.5, caps to ±1
    // Both caps put down an equator row, here at y = −0.5 and below at 0.5. Lathe joins
    // consecutive rows, so the band between those two becomes the cylinder part.
    for (int i = 0; i <= rings; ++i) {
        float a = -kPi / 2 + (kPi / 2) * float(i) / float(rings);
        profile.push_back({r * std::cos(a), -half + r * std::sin(a)});
        normals.push_back({std::cos(a), std::sin(a)});
    }
    for (int i = 0; i <= rings; ++i) {
        float a = (kPi / 2) * float(i) / float(rings);
        profile.push_back({r * std::cos(a), half + r * std::sin(a)});
        normals.push_back({std::cos(a), std::sin(a)});
    }
    Lathe(*m, profile, normals, segments);
    Finish(*m, "Capsule");
    return m;
}

std::shared_ptr<Mesh> Mesh::Cylinder(int segments) {
    auto m = std::make_shared<Mesh>();
    // The normals stay horizontal on the side, which is why the caps add rim vertices of their own
    // instead of reusing these.
    Lathe(*m, {{0.5f, -1}, {0.5f, 1}}, {{1, 0}, {1, 0}}, segments);
    // Caps as fans.
    for (int cap = 0; cap < 2; ++cap) {
        float y = cap == 0 ? -1.0f : 1.0f;
        Vec3 n{0, y, 0};
        uint32_t centre = uint32_t(m->vertices.size());
        m->vertices.push_back({{0, y, 0}, n, {0.5f, 0.5f}});
        for (int s = 0; s <= segments; ++s) {
            float a = float(s) / float(segments) * 2.0f * kPi;
            m->vertices.push_back({{0.5f * std::sin(a), y, 0.5f * std::cos(a)}, n,
                                   {0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)}});
        }
        for (int s = 0; s < segments; ++s) {
            // Rim vertices follow the centre directly, and the extra one closing the circle makes
            // b valid for the last segment. The bottom cap swaps a and b, as the top's order would
            // face inwards there.
            uint32_t a = centre + 1 + uint32_t(s), b = a + 1;
            if (cap == 1) {
                for (uint32_t i : {centre, a, b}) m->indices.push_back(i);
            } else {
                for (uint32_t i : {centre, b, a}) m->indices.push_back(i);
            }
        }
    }
    Finish(*m, "Cylinder");
    return m;
}

std::shared_ptr<Mesh> Mesh::Plane(int divisions) {
    auto m = std::make_shared<Mesh>();
    // Zero or negative divisions become 1, as u and v are divided by it below. The default 10
    // gives 121 vertices and 200 triangles.
    divisions = std::max(1, divisions);
    const float size = 10.0f;
    for (int z = 0; z <= divisions; ++z)
        for (int x = 0; x <= divisions; ++x) {
            float u = float(x) / float(divisions), v = float(z) / float(divisions);
            m->vertices.push_back({{(u - 0.5f) * size, 0, (v - 0.5f) * size}, {0, 1, 0}, {u, v}});
        }
    const uint32_t stride = uint32_t(divisions + 1);
    for (int z = 0; z < divisions; ++z)
        for (int x = 0; x < divisions; ++x) {
            uint32_t i0 = uint32_t(z) * stride + uint32_t(x), i1 = i0 + 1, i2 = i0 + stride, i3 = i2 + 1;
            for (uint32_t i : {i0, i2, i1, i1, i2, i3}) m->indices.push_back(i);
        }
    Finish(*m, "Plane");
    return m;
}

std::shared_ptr<Mesh> Mesh::Quad() {
    auto m = std::make_shared<Mesh>();
    Face(*m, {-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0, -1});
    // Seen from the front (from −Z), +X is on the right: u grows with x.
    m->vertices[0].uv = {0, 0};
    // Face gave its second corner (1, 0), but here that corner is the top left one.
    m->vertices[1].uv = {0, 1};
    m->vertices[2].uv = {1, 1};
    m->vertices[3].uv = {1, 0};
    Finish(*m, "Quad");
    return m;
}

bool Mesh::ParseObj(const std::string& text, const std::string& file, Mesh& out, std::string& error) {
    std::vector<Vec3> pos, nrm;
    std::vector<Vec2> uvs;
    std::map<std::string, uint32_t> dedupe;
    // Clears the name and old data but keeps out's id and steps its version. After a failure out
    // holds whatever was read up to then.
    out = Mesh{};
    std::string material;
    uint32_t subStart = 0;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& what) {
        error = file + ":" + std::to_string(lineNo) + ": " + what;
        return false;
    };
    // Called before the material name changes, since the range just ended belongs to the old one.
    // Empty ranges are dropped: a usemtl ahead of the first face adds no sub-mesh.
    auto closeSub = [&] {
        uint32_t count = uint32_t(out.indices.size()) - subStart;
        if (count > 0) out.AddSubMesh(subStart, count, material);
        subStart = uint32_t(out.indices.size());
    };
    while (std::getline(in, line)) {
        ++lineNo;
        std::istringstream ls(line);
        std::string tag;
        ls >> tag;
        if (tag.empty() || tag[0] == '#') continue;
        if (tag == "v" || tag == "vn") {
            Vec3 v;
            if (!(ls >> v.x >> v.y >> v.z) || !std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
                return fail("expected three numbers");
            (tag == "v" ? pos : nrm).push_back(v);
        } else if (tag == "vt") {
            Vec2 t;
            if (!(ls >> t.x >> t.y)) return fail("expected two numbers");
            uvs.push_back(t);
        } else if (tag == "usemtl") {
            closeSub();
            ls >> material;
        } else if (tag == "f") {
            std::vector<uint32_t> face;
            std::string corner;
            while (ls >> corner) {
                auto it = dedupe.find(corner);
                if (it != dedupe.end()) {
                    face.push_back(it->second);
                    continue;
                }
                // Position, texture coordinate and normal, in that order; 0 means left out, which
                // works because OBJ counts from 1. The corner 3//2 becomes {3, 0, 2}.
                int idx[3] = {0, 0, 0};
                size_t p = 0;
                for (int k = 0; k < 3 && p <= corner.size(); ++k) {
                    size_t slash = corner.find('/', p);
                    std::string part = corner.substr(p, slash == std::string::npos ? std::string::npos : slash - p);
                    if (!part.empty()) {
                        char* end = nullptr;
                        // strtoll sets errno on overflow but does not clear it, so a leftover
                        // value would look like a range error.
                        errno = 0;
                        long long v = std::strtoll(part.c_str(), &end, 10);
                        if (*end != '\0') return fail("bad face index '" + corner + "'");
                        // An index past int is past every list too: held at INT_MAX it fails as
                        // missing below, where the cast would wrap it onto an entry that exists.
                        if (errno == ERANGE || v > INT_MAX || v < INT_MIN) v = INT_MAX;
                        idx[k] = int(v);
                    }
                    if (slash == std::string::npos) break;
                    p = slash + 1;
                }
                // Turns an OBJ index into a list index: 3 becomes 2, and a negative one counts
                // back from the entries read so far, so -1 with 8 entries becomes 7. Both 0 and,
                // with those 8 entries, -9 give -1, which the checks below reject for a position.
                auto resolve = [](int i, size_t n) -> long { return i > 0 ? i - 1 : (i < 0 ? long(n) + i : -1); };
                long pi = resolve(idx[0], pos.size()), ti = resolve(idx[1], uvs.size()), ni = resolve(idx[2], nrm.size());
                if (pi < 0 || pi >= long(pos.size())) return fail("face refers to a missing vertex");
                // Unlike the position this may be left out, and the test on idx[1] tells a missing
                // index from a bad one.
                if (idx[1] != 0 && (ti < 0 || ti >= long(uvs.size()))) return fail("face refers to a missing texture coordinate");
                if (idx[2] != 0 && (ni < 0 || ni >= long(nrm.size()))) return fail("face refers to a missing normal");
                Vertex v;
                v.position = pos[size_t(pi)];
                if (ti >= 0 && idx[1] != 0) v.uv = uvs[size_t(ti)];
                if (ni >= 0 && idx[2] != 0) v.normal = nrm[size_t(ni)];
                uint32_t index = uint32_t(out.vertices.size());
                out.vertices.push_back(v);
                dedupe[corner] = index;
                face.push_back(index);
            }
            if (face.size() < 3) return fail("a face needs three corners");
            // Fans the polygon out from its first corner: five corners give (0,1,2), (0,2,3) and
            // (0,3,4), all with the winding of the face. This suits convex polygons.
            for (size_t k = 1; k + 1 < face.size(); ++k) {
                out.indices.push_back(face[0]);
                out.indices.push_back(face[k]);
                out.indices.push_back(face[k + 1]);
            }
        }
        // Other statements (o, g, s, mtllib) are ignored.
        if (out.vertices.size() > 4'000'000) return fail("too many vertices");
    }
    // The last range has no usemtl after it to close it.
    closeSub();
    // Faces without normals get flat ones.
    for (size_t i = 0; i + 2 < out.indices.size(); i += 3) {
        Vertex& a = out.vertices[out.indices[i]];
        Vertex& b = out.vertices[out.indices[i + 1]];
        Vertex& c = out.vertices[out.indices[i + 2]];
        Vec3 n = Cross(b.position - a.position, c.position - a.position).Normalized();
        for (Vertex* v : {&a, &b, &c})
            if (v->normal.IsZero()) v->normal = n;
    }
    if (out.indices.empty()) return fail("no faces");
    out.ComputeBounds();
    return true;
}

std::shared_ptr<Mesh> Mesh::Load(const std::string& name, const std::string& assetRoot, std::string* error) {
    static std::mutex mu;
    // Weak pointers leave ownership to the callers: once the last one lets go the mesh is freed,
    // and the next Load builds it afresh under a new id.
    static std::map<std::string, std::weak_ptr<Mesh>> cache;
    // Held through building and parsing too, so a second thread asking for the same name waits and
    // then gets the first one's mesh, not a duplicate.
    std::lock_guard<std::mutex> lock(mu);
    // Primitives are shared by every folder; files are cached by their path.
    const bool primitive = name == "Box" || name == "Sphere" || name == "Capsule" || name == "Cylinder" ||
                           name == "Plane" || name == "Quad";
    const std::string key = primitive ? name : assetRoot + "/meshes/" + name + ".obj";
    if (auto it = cache.find(key); it != cache.end())
        if (auto m = it->second.lock()) return m;
    std::shared_ptr<Mesh> m;
    if (name == "Box") m = Box();
    else if (name == "Sphere") m = Sphere();
    else if (name == "Capsule") m = Capsule();
    else if (name == "Cylinder") m = Cylinder();
    else if (name == "Plane") m = Plane();
    else if (name == "Quad") m = Quad();
    else {
        std::string msg;
        if (assetRoot.empty() || !AssetDatabase::ValidName(name)) {
            msg = "mesh '" + name + "': not a primitive and not a valid asset name";
        } else {
            const std::string& path = key;
            std::ifstream in(path, std::ios::binary);
            if (!in) {
                msg = path + ": no such mesh";
            } else {
                std::ostringstream text;
                text << in.rdbuf();
                auto parsed = std::make_shared<Mesh>();
                if (ParseObj(text.str(), path, *parsed, msg)) {
                    // Set after parsing, because ParseObj empties the name first.
                    parsed->name = name;
                    m = parsed;
                }
            }
        }
        if (!m) {
            // With error given, the message goes there and is not logged as well. Failures return
            // before the cache is written, so the next call tries again.
            if (error) *error = msg;
            else Log::Error(msg);
            return nullptr;
        }
    }
    cache[key] = m;
    return m;
}

// JSON null means no mesh. Load gets the error pointer so that its message reaches c.Fail instead
// of the log; without an asset database the root is empty, which leaves just the primitives.
void FieldCodec<std::shared_ptr<Mesh>>::Read(const Json& j, std::shared_ptr<Mesh>& v, ReadContext& c) {
    if (j.is_null()) {
        v.reset();
        return;
    }
    if (!j.is_string()) c.Expected("mesh name", j);
    std::string error;
    v = Mesh::Load(j.get<std::string>(), c.Assets() ? c.Assets()->Root() : std::string(), &error);
    if (!v) c.Fail(error);
}

}  // namespace eng
