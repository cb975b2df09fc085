#include "engine/render/gl/gl_backend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/assets/asset_database.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/matrix.h"
#include "engine/render/gl/gl_api.h"
#include "engine/render/image.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace eng {

namespace {

// Only the version line differs between desktop GL 3.3 core and GL ES 3.00.
#ifdef ENG_GLES
constexpr const char* kVertexHeader = "#version 300 es\nprecision highp float;\n";
constexpr const char* kFragmentHeader =
    "#version 300 es\nprecision highp float;\nprecision highp sampler2DShadow;\n";
#else
constexpr const char* kVertexHeader = "#version 330 core\n";
constexpr const char* kFragmentHeader = "#version 330 core\n";
#endif

constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uNormalMatrix;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform int uMode;
uniform float uTime;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vLightPos;
void main() {
    vec4 world = uModel * vec4(aPos, 1.0);
    vec3 normal = normalize((uNormalMatrix * vec4(aNormal, 0.0)).xyz);
    if (uMode == 2) {
        // Water: two travelling waves and their slope for the normal.
        float k1 = 0.9, k2 = 1.3;
        float w1 = sin(world.x * k1 + uTime * 1.4);
        float w2 = cos(world.z * k2 + uTime * 1.1);
        world.y += w1 * 0.05 + w2 * 0.04;
        normal = normalize(vec3(-cos(world.x * k1 + uTime * 1.4) * 0.05 * k1, 1.0,
                                sin(world.z * k2 + uTime * 1.1) * 0.04 * k2));
    }
    vWorld = world.xyz;
    vNormal = normal;
    vUv = aUv;
    vLightPos = uLightViewProj * world;
    gl_Position = uViewProj * world;
}
)";

constexpr const char* kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vLightPos;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform sampler2D uTex;
uniform int uHasTex;
uniform int uMode;
uniform float uArc;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform int uHasLight;
uniform sampler2DShadow uShadow;
uniform int uShadows;
uniform int uReceive;
uniform float uShadowStrength;
uniform float uShadowTexel;
uniform vec3 uCamPos;
uniform int uFog;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
layout(location = 0) out vec4 fragColor;

float ShadowFactor(vec3 n) {
    if (uShadows == 0 || uReceive == 0) return 1.0;
    vec3 p = vLightPos.xyz / vLightPos.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float bias = max(0.0025 * (1.0 - dot(n, -uLightDir)), 0.0008);
    float lit = 0.0;
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y)
            lit += texture(uShadow, vec3(p.xy + vec2(float(x), float(y)) * uShadowTexel, p.z - bias));
    lit /= 9.0;
    return mix(1.0 - uShadowStrength, 1.0, lit);
}

void main() {
    vec4 base = uColor;
    if (uHasTex == 1) base *= texture(uTex, vUv);
    if (uMode == 3) {
        // Arc fill: keep the share uArc of the circle, clockwise from the top.
        vec2 d = vUv - vec2(0.5);
        float a = atan(d.x, d.y);
        if (a < 0.0) a += 6.2831853;
        if (a > uArc * 6.2831853) discard;
    }
    if (base.a <= 0.003) discard;
    vec3 n = normalize(vNormal);
    vec3 color;
    float alpha = base.a;
    if (uMode == 1 || uMode == 3 || uHasLight == 0) {
        color = base.rgb + uEmission;
    } else {
        float ndl = dot(n, -uLightDir);
        // Soft shading: light wraps a little around the terminator.
        float diffuse = clamp((ndl + 0.25) / 1.25, 0.0, 1.0);
        float shadow = ShadowFactor(n);
        // Sky light from above, darker bounce from below.
        vec3 ambient = uAmbient * mix(0.65, 1.1, n.y * 0.5 + 0.5);
        color = base.rgb * (ambient + uLightColor * diffuse * shadow) + uEmission;
        if (uMode == 2) {
            vec3 v = normalize(uCamPos - vWorld);
            float fresnel = pow(1.0 - max(dot(n, v), 0.0), 3.0);
            vec3 h = normalize(v - uLightDir);
            float spec = pow(max(dot(n, h), 0.0), 80.0) * shadow;
            color = mix(color, vec3(0.85, 0.93, 1.0), fresnel * 0.55) + uLightColor * spec * 0.8;
            alpha = clamp(base.a + fresnel * 0.35, 0.0, 1.0);
        }
    }
    if (uFog == 1) {
        float dist = length(uCamPos - vWorld);
        float f = clamp((dist - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
        color = mix(color, uFogColor, f);
    }
    fragColor = vec4(color, alpha);
}
)";

constexpr const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * uModel * vec4(aPos, 1.0); }
)";

constexpr const char* kDepthFragment = R"(
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

constexpr const char* kEffectsVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
out vec3 vWorld;
void main() {
    vColor = aColor;
    vWorld = aPos;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

constexpr const char* kEffectsFragment = R"(
in vec4 vColor;
in vec3 vWorld;
uniform int uFog;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform vec3 uCamPos;
layout(location = 0) out vec4 fragColor;
void main() {
    vec3 c = vColor.rgb;
    if (uFog == 1) {
        float f = clamp((length(uCamPos - vWorld) - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
        c = mix(c, uFogColor, f);
    }
    fragColor = vec4(c, vColor.a);
}
)";

int ModeFor(const Material* m) {
    if (!m) return 1;
    const std::string& s = m->shader;
    if (s == "Water") return 2;
    if (s == "Sprite") return 3;
    if (s == "Unlit" || s == "Unlit/Transparent") return 1;
    return 0;
}

Mat4 LightViewProjection(const FrameData& f) {
    Vec3 d = f.lightDirection.Normalized();
    if (d.IsZero()) d = Vec3(0, -1, 0);
    float extent = std::max(2.0f, f.shadowDistance);
    Vec3 centre = f.focus;
    Vec3 eye = centre - d * (extent * 3.0f);
    Quat q = Quat::LookRotation(d, std::fabs(d.y) > 0.99f ? Vec3::Forward() : Vec3::Up());
    Mat4 view = Mat4::Scaling({1, 1, -1}) * Mat4::TRS(eye, q, {1, 1, 1}).Inverse();
    return Mat4::Orthographic(-extent, extent, -extent, extent, 0.1f, extent * 6.0f) * view;
}

}  // namespace

struct GlBackend::LitProgram {
    unsigned id = 0;
    int model, normalMatrix, viewProj, lightViewProj, mode, time, color, emission, tex, hasTex, arc;
    int lightDir, lightColor, ambient, hasLight, shadow, shadows, receive, shadowStrength, shadowTexel;
    int camPos, fog, fogColor, fogRange;
};

std::unique_ptr<GlBackend> GlBackend::Create(void* (*getProc)(const char*), std::string& error) {
    const char* missing = nullptr;
    if (!gl::Load(getProc, &missing)) {
        error = std::string("OpenGL function missing: ") + (missing ? missing : "?");
        return nullptr;
    }
    std::unique_ptr<GlBackend> b(new GlBackend());
    if (!b->Init(error)) return nullptr;
    return b;
}

unsigned GlBackend::BuildProgram(const char* vertexBody, const char* fragmentBody, std::string& error) {
    auto compile = [&](GLenum kind, const char* header, const char* body) -> unsigned {
        unsigned s = gl::CreateShader(kind);
        const char* parts[2] = {header, body};
        gl::ShaderSource(s, 2, parts, nullptr);
        gl::CompileShader(s);
        int ok = 0;
        gl::GetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[2048] = {0};
            gl::GetShaderInfoLog(s, sizeof(log) - 1, nullptr, log);
            error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
            gl::DeleteShader(s);
            return 0;
        }
        return s;
    };
    unsigned vs = compile(GL_VERTEX_SHADER, kVertexHeader, vertexBody);
    if (!vs) return 0;
    unsigned fs = compile(GL_FRAGMENT_SHADER, kFragmentHeader, fragmentBody);
    if (!fs) {
        gl::DeleteShader(vs);
        return 0;
    }
    unsigned p = gl::CreateProgram();
    gl::AttachShader(p, vs);
    gl::AttachShader(p, fs);
    gl::LinkProgram(p);
    gl::DeleteShader(vs);
    gl::DeleteShader(fs);
    int ok = 0;
    gl::GetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {0};
        gl::GetProgramInfoLog(p, sizeof(log) - 1, nullptr, log);
        error = std::string("shader link: ") + log;
        gl::DeleteProgram(p);
        return 0;
    }
    return p;
}

bool GlBackend::Init(std::string& error) {
    lit_ = std::make_unique<LitProgram>();
    lit_->id = BuildProgram(kLitVertex, kLitFragment, error);
    if (!lit_->id) return false;
    auto u = [&](const char* n) { return gl::GetUniformLocation(lit_->id, n); };
    lit_->model = u("uModel");
    lit_->normalMatrix = u("uNormalMatrix");
    lit_->viewProj = u("uViewProj");
    lit_->lightViewProj = u("uLightViewProj");
    lit_->mode = u("uMode");
    lit_->time = u("uTime");
    lit_->color = u("uColor");
    lit_->emission = u("uEmission");
    lit_->tex = u("uTex");
    lit_->hasTex = u("uHasTex");
    lit_->arc = u("uArc");
    lit_->lightDir = u("uLightDir");
    lit_->lightColor = u("uLightColor");
    lit_->ambient = u("uAmbient");
    lit_->hasLight = u("uHasLight");
    lit_->shadow = u("uShadow");
    lit_->shadows = u("uShadows");
    lit_->receive = u("uReceive");
    lit_->shadowStrength = u("uShadowStrength");
    lit_->shadowTexel = u("uShadowTexel");
    lit_->camPos = u("uCamPos");
    lit_->fog = u("uFog");
    lit_->fogColor = u("uFogColor");
    lit_->fogRange = u("uFogRange");

    depthProgram_ = BuildProgram(kDepthVertex, kDepthFragment, error);
    if (!depthProgram_) return false;
    depthModel_ = gl::GetUniformLocation(depthProgram_, "uModel");
    depthLightVP_ = gl::GetUniformLocation(depthProgram_, "uLightViewProj");

    effectsProgram_ = BuildProgram(kEffectsVertex, kEffectsFragment, error);
    if (!effectsProgram_) return false;
    fxViewProj_ = gl::GetUniformLocation(effectsProgram_, "uViewProj");
    fxFog_ = gl::GetUniformLocation(effectsProgram_, "uFog");
    fxFogColor_ = gl::GetUniformLocation(effectsProgram_, "uFogColor");
    fxFogRange_ = gl::GetUniformLocation(effectsProgram_, "uFogRange");
    fxCam_ = gl::GetUniformLocation(effectsProgram_, "uCamPos");

    // Shadow map: a depth texture compared in the shader.
    gl::GenTextures(1, &shadowTex_);
    gl::BindTexture(GL_TEXTURE_2D, shadowTex_);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize_, shadowSize_, 0, GL_DEPTH_COMPONENT,
                   GL_UNSIGNED_INT, nullptr);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    gl::GenFramebuffers(1, &shadowFbo_);
    gl::BindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
    GLenum none = GL_NONE;
    gl::DrawBuffers(1, &none);
    gl::ReadBuffer(GL_NONE);
    if (gl::CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::Warning("shadow map framebuffer incomplete; shadows are off");
        gl::DeleteFramebuffers(1, &shadowFbo_);
        shadowFbo_ = 0;
    }
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);

    const uint8_t white[4] = {255, 255, 255, 255};
    whiteTex_ = MakeTexture(1, 1, white, false);

    gl::GenVertexArrays(1, &fxVao_);
    gl::GenBuffers(1, &fxVbo_);
    gl::BindVertexArray(fxVao_);
    gl::BindBuffer(GL_ARRAY_BUFFER, fxVbo_);
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ColorVertex), reinterpret_cast<void*>(offsetof(ColorVertex, position)));
    gl::EnableVertexAttribArray(1);
    gl::VertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ColorVertex), reinterpret_cast<void*>(offsetof(ColorVertex, color)));
    gl::BindVertexArray(0);
    CheckErrors("set-up");
    glErrors_ = 0;
    return true;
}

GlBackend::~GlBackend() {
    if (!gl::DeleteBuffers) return;
    for (auto& [id, m] : meshes_) {
        gl::DeleteVertexArrays(1, &m.vao);
        gl::DeleteBuffers(1, &m.vbo);
        gl::DeleteBuffers(1, &m.ibo);
    }
    for (auto& [name, t] : textures_) gl::DeleteTextures(1, &t);
    if (whiteTex_) gl::DeleteTextures(1, &whiteTex_);
    if (shadowTex_) gl::DeleteTextures(1, &shadowTex_);
    if (shadowFbo_) gl::DeleteFramebuffers(1, &shadowFbo_);
    if (fxVbo_) gl::DeleteBuffers(1, &fxVbo_);
    if (fxVao_) gl::DeleteVertexArrays(1, &fxVao_);
    if (lit_ && lit_->id) gl::DeleteProgram(lit_->id);
    if (depthProgram_) gl::DeleteProgram(depthProgram_);
    if (effectsProgram_) gl::DeleteProgram(effectsProgram_);
}

void GlBackend::CheckErrors(const char* where) {
    for (int i = 0; i < 16; ++i) {
        GLenum e = gl::GetError();
        if (e == GL_NO_ERROR) return;
        if (glErrors_ < 8) Log::Error("GL error 0x", std::hex, unsigned(e), std::dec, " in ", where);
        ++glErrors_;
    }
}

unsigned GlBackend::MakeTexture(int width, int height, const uint8_t* rgba, bool smooth) {
    unsigned t = 0;
    gl::GenTextures(1, &t);
    gl::BindTexture(GL_TEXTURE_2D, t);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, smooth ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (smooth) gl::GenerateMipmap(GL_TEXTURE_2D);
    return t;
}

void GlBackend::UpdateTexture(unsigned tex, int x, int y, int width, int height, const uint8_t* rgba) {
    gl::BindTexture(GL_TEXTURE_2D, tex);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::TexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

unsigned GlBackend::TextureFor(const std::string& file) {
    if (file.empty()) return 0;
    if (auto it = textures_.find(file); it != textures_.end()) return it->second;
    unsigned t = 0;
    Engine* e = Engine::Current();
    if (e && file.find("..") == std::string::npos) {
        Image img;
        std::string error;
        std::string path = e->Assets().Root() + "/" + file;
        if (LoadPng(path, img, error)) {
            // GL wants the first row at the bottom.
            std::vector<uint8_t> flipped(img.rgba.size());
            const size_t row = size_t(img.width) * 4;
            for (int y = 0; y < img.height; ++y)
                std::memcpy(&flipped[size_t(y) * row], &img.rgba[size_t(img.height - 1 - y) * row], row);
            t = MakeTexture(img.width, img.height, flipped.data(), true);
        } else {
            Log::Warning("texture: ", error);
        }
    }
    textures_[file] = t;
    return t;
}

GlBackend::GpuMesh* GlBackend::Upload(const Mesh& mesh) {
    GpuMesh& g = meshes_[mesh.Id()];
    g.lastUsed = frameNo_;
    if (g.vao && g.version == mesh.version) return &g;
    if (!g.vao) {
        gl::GenVertexArrays(1, &g.vao);
        gl::GenBuffers(1, &g.vbo);
        gl::GenBuffers(1, &g.ibo);
    }
    gl::BindVertexArray(g.vao);
    gl::BindBuffer(GL_ARRAY_BUFFER, g.vbo);
    gl::BufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh.vertices.size() * sizeof(Vertex)), mesh.vertices.data(), GL_STATIC_DRAW);
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.indices.size() * sizeof(uint32_t)), mesh.indices.data(),
                   GL_STATIC_DRAW);
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, position)));
    gl::EnableVertexAttribArray(1);
    gl::VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, normal)));
    gl::EnableVertexAttribArray(2);
    gl::VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, uv)));
    gl::BindVertexArray(0);
    g.version = mesh.version;
    return &g;
}

void GlBackend::EvictUnused() {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (frameNo_ - it->second.lastUsed > 600) {
            gl::DeleteVertexArrays(1, &it->second.vao);
            gl::DeleteBuffers(1, &it->second.vbo);
            gl::DeleteBuffers(1, &it->second.ibo);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
}

void GlBackend::DrawShadows(const FrameData& f, const float* lightViewProj) {
    gl::BindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    gl::Viewport(0, 0, shadowSize_, shadowSize_);
    gl::Enable(GL_DEPTH_TEST);  // depth is only written while the test is on
    gl::DepthFunc(GL_LEQUAL);
    gl::DepthMask(GL_TRUE);
    gl::Clear(GL_DEPTH_BUFFER_BIT);
    gl::Disable(GL_CULL_FACE);
    gl::Enable(GL_POLYGON_OFFSET_FILL);
    gl::PolygonOffset(1.5f, 3.0f);
    gl::UseProgram(depthProgram_);
    gl::UniformMatrix4fv(depthLightVP_, 1, GL_FALSE, lightViewProj);
    for (const DrawItem& item : f.opaque) {
        if (!item.castShadows || !item.mesh || item.mesh->indices.empty()) continue;
        if (ModeFor(item.material) == 2) continue;  // water casts nothing
        GpuMesh* g = Upload(*item.mesh);
        gl::UniformMatrix4fv(depthModel_, 1, GL_FALSE, item.model.m);
        gl::BindVertexArray(g->vao);
        const auto& subs = item.mesh->subMeshes;
        uint32_t first = 0, count = uint32_t(item.mesh->indices.size());
        if (item.subMesh < subs.size()) {
            first = subs[item.subMesh].firstIndex;
            count = subs[item.subMesh].indexCount;
        }
        gl::DrawElements(GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_INT, reinterpret_cast<void*>(uintptr_t(first) * 4));
    }
    gl::Disable(GL_POLYGON_OFFSET_FILL);
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl::Viewport(0, 0, f.width, f.height);
}

void GlBackend::DrawItems(const FrameData& f, const std::vector<DrawItem>& items, const float* viewProj,
                          const float* lightViewProj, bool transparent) {
    const LitProgram& p = *lit_;
    gl::UseProgram(p.id);
    gl::UniformMatrix4fv(p.viewProj, 1, GL_FALSE, viewProj);
    gl::UniformMatrix4fv(p.lightViewProj, 1, GL_FALSE, lightViewProj);
    gl::Uniform1f(p.time, f.time);
    gl::Uniform3f(p.lightDir, f.lightDirection.x, f.lightDirection.y, f.lightDirection.z);
    float li = f.lightIntensity;
    gl::Uniform3f(p.lightColor, f.lightColor.r * li, f.lightColor.g * li, f.lightColor.b * li);
    gl::Uniform3f(p.ambient, f.ambient.r, f.ambient.g, f.ambient.b);
    gl::Uniform1i(p.hasLight, f.hasLight ? 1 : 0);
    gl::Uniform1i(p.shadows, (f.shadows && shadowFbo_) ? 1 : 0);
    gl::Uniform1f(p.shadowStrength, f.shadowStrength);
    gl::Uniform1f(p.shadowTexel, 1.0f / float(shadowSize_));
    gl::Uniform3f(p.camPos, f.cameraPosition.x, f.cameraPosition.y, f.cameraPosition.z);
    gl::Uniform1i(p.fog, f.fog ? 1 : 0);
    gl::Uniform3f(p.fogColor, f.fogColor.r, f.fogColor.g, f.fogColor.b);
    gl::Uniform2f(p.fogRange, f.fogStart, f.fogEnd);
    gl::Uniform1i(p.tex, 0);
    gl::Uniform1i(p.shadow, 1);
    gl::ActiveTexture(GL_TEXTURE1);
    gl::BindTexture(GL_TEXTURE_2D, shadowTex_);
    gl::ActiveTexture(GL_TEXTURE0);
    for (const DrawItem& item : items) {
        if (!item.mesh || item.mesh->indices.empty()) continue;
        GpuMesh* g = Upload(*item.mesh);
        const Material* m = item.material;
        Color c = m ? m->color : Color(1, 0, 1, 1);
        Color emission = m ? m->GetColor("_EmissionColor") : Color::Black();
        if (m && !m->colors.count("_EmissionColor")) emission = Color::Black();
        int mode = ModeFor(m);
        gl::Uniform1i(p.mode, mode);
        gl::Uniform4f(p.color, c.r, c.g, c.b, transparent ? c.a : 1.0f);
        gl::Uniform3f(p.emission, emission.r, emission.g, emission.b);
        gl::Uniform1f(p.arc, m ? m->GetFloat("_Arc1", 1.0f) : 1.0f);
        gl::Uniform1i(p.receive, item.receiveShadows ? 1 : 0);
        unsigned tex = m ? TextureFor(m->texture) : 0;
        gl::Uniform1i(p.hasTex, tex ? 1 : 0);
        gl::BindTexture(GL_TEXTURE_2D, tex ? tex : whiteTex_);
        gl::UniformMatrix4fv(p.model, 1, GL_FALSE, item.model.m);
        Mat4 normal = item.model.Inverse().Transposed();
        gl::UniformMatrix4fv(p.normalMatrix, 1, GL_FALSE, normal.m);
        gl::BindVertexArray(g->vao);
        const auto& subs = item.mesh->subMeshes;
        uint32_t first = 0, count = uint32_t(item.mesh->indices.size());
        if (item.subMesh < subs.size()) {
            first = subs[item.subMesh].firstIndex;
            count = subs[item.subMesh].indexCount;
        }
        // Sprites and quads are seen from both sides.
        if (mode == 3 || item.mesh->name == "Quad") gl::Disable(GL_CULL_FACE);
        else gl::Enable(GL_CULL_FACE);
        gl::DrawElements(GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_INT, reinterpret_cast<void*>(uintptr_t(first) * 4));
    }
    gl::Enable(GL_CULL_FACE);
}

void GlBackend::DrawEffects(const FrameData& f, const float* viewProj) {
    if (f.effects.empty()) return;
    gl::UseProgram(effectsProgram_);
    gl::UniformMatrix4fv(fxViewProj_, 1, GL_FALSE, viewProj);
    gl::Uniform1i(fxFog_, f.fog ? 1 : 0);
    gl::Uniform3f(fxFogColor_, f.fogColor.r, f.fogColor.g, f.fogColor.b);
    gl::Uniform2f(fxFogRange_, f.fogStart, f.fogEnd);
    gl::Uniform3f(fxCam_, f.cameraPosition.x, f.cameraPosition.y, f.cameraPosition.z);
    gl::BindVertexArray(fxVao_);
    gl::BindBuffer(GL_ARRAY_BUFFER, fxVbo_);
    size_t bytes = f.effects.size() * sizeof(ColorVertex);
    if (bytes > fxCapacity_) {
        fxCapacity_ = std::max(bytes, fxCapacity_ * 2);
        gl::BufferData(GL_ARRAY_BUFFER, GLsizeiptr(fxCapacity_), nullptr, GL_DYNAMIC_DRAW);
    }
    gl::BufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), f.effects.data());
    gl::Disable(GL_CULL_FACE);
    gl::DrawArrays(GL_TRIANGLES, 0, GLsizei(f.effects.size()));
    gl::Enable(GL_CULL_FACE);
    gl::BindVertexArray(0);
}

void GlBackend::Render(const FrameData& f) {
    ++frameNo_;
    width_ = f.width;
    height_ = f.height;
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl::Viewport(0, 0, f.width, f.height);
    gl::DepthMask(GL_TRUE);
    gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl::ClearColor(f.skyColor.r, f.skyColor.g, f.skyColor.b, 1.0f);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (f.hasCamera) {
        Mat4 viewProj = f.projection * f.view;
        Mat4 lightVP = LightViewProjection(f);
        if (f.hasLight && f.shadows && shadowFbo_) DrawShadows(f, lightVP.m);
        gl::Enable(GL_DEPTH_TEST);
        gl::DepthFunc(GL_LEQUAL);
        // The display is mirrored (left-handed), which flips the winding on screen.
        gl::Enable(GL_CULL_FACE);
        gl::CullFace(GL_BACK);
        gl::FrontFace(GL_CW);
        gl::Disable(GL_BLEND);
        DrawItems(f, f.opaque, viewProj.m, lightVP.m, false);
        gl::Enable(GL_BLEND);
        gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        gl::DepthMask(GL_FALSE);
        DrawItems(f, f.transparent, viewProj.m, lightVP.m, true);
        DrawEffects(f, viewProj.m);
        gl::DepthMask(GL_TRUE);
    }
    gl::Disable(GL_DEPTH_TEST);
    gl::Disable(GL_CULL_FACE);
    gl::Enable(GL_BLEND);
    gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (uiPass_) uiPass_(f);
    gl::BindVertexArray(0);
    CheckErrors("frame");
    drewFrame_ = true;
    if (frameNo_ % 300 == 0) EvictUnused();
}

bool GlBackend::Screenshot(const std::string& path) {
    if (!drewFrame_ || width_ <= 0 || height_ <= 0) return false;
    Image img;
    img.width = width_;
    img.height = height_;
    std::vector<uint8_t> pixels(size_t(width_) * size_t(height_) * 4);
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::ReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    CheckErrors("screenshot");
    img.rgba.resize(pixels.size());
    const size_t row = size_t(width_) * 4;
    for (int y = 0; y < height_; ++y)
        std::memcpy(&img.rgba[size_t(y) * row], &pixels[size_t(height_ - 1 - y) * row], row);
    for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;  // the window has no alpha
    std::string error;
    if (!SavePng(path, img, error)) {
        Log::Error("screenshot: ", error);
        return false;
    }
    return true;
}

}  // namespace eng
