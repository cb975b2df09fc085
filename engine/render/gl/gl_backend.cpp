/*
 * Draws a FrameData with OpenGL: a depth pass from the light, then opaque items, transparent items
 * and effects from the camera, then the UI callback. Create loads the function pointers and Init
 * builds the programs and shared buffers before Render can run. Both item passes turn items into
 * keys, and each run of equal neighbouring keys becomes one instanced draw fed from a shared
 * instance buffer. Meshes and textures are uploaded when first drawn and again when their version
 * changes; meshes left undrawn are dropped after a while. ReadFrame copies back the last frame.
 */
#include "engine/render/gl/gl_backend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/matrix.h"
#include "engine/render/gl/gl_api.h"
#include "engine/render/image.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"

namespace eng {

using gldetail::BatchKey;
using gldetail::Instance;

namespace {

// Only the version and precision lines differ between desktop GL 3.3 core and GL ES 3.00.
constexpr const char* kGlslHeader = "#version 330 core\n";
// The #version line must come before everything else in a shader, so BuildProgram passes the
// header as the first source part.
constexpr const char* kEsVertexHeader = "#version 300 es\nprecision highp float;\n";
// ES gives sampler2DShadow no default precision, so the lit fragment shader would not compile
// without the last line.
constexpr const char* kEsFragmentHeader =
    "#version 300 es\nprecision highp float;\nprecision highp sampler2DShadow;\n";
#ifdef ENG_GLES
// Decides the dialect when Create is asked for ShaderDialect::Native.
constexpr bool kNativeEs = true;
#else
constexpr bool kNativeEs = false;
#endif

// Compiled once per MODE and TEXTURED combination. Slots 0 to 2 are set up by Upload and slots 3
// to 7 by BindInstances, so the numbers must agree with both. Water moves the vertices in world
// space, after the model matrix, so waves run on across neighbouring meshes.
constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec4 aColor;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform float uTime;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vLightPos;
out vec4 vColor;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPos, 1.0);
    // Scales are per axis of boxes and round things, so the model's own axes keep normals right.
    vec3 normal = normalize(mat3(model) * aNormal);
    vColor = aColor;
#if MODE == 2
    {
        // Water: two travelling waves and their slope for the normal.
        float k1 = 0.9, k2 = 1.3;
        float w1 = sin(world.x * k1 + uTime * 1.4);
        float w2 = cos(world.z * k2 + uTime * 1.1);
        world.y += w1 * 0.05 + w2 * 0.04;
        normal = normalize(vec3(-cos(world.x * k1 + uTime * 1.4) * 0.05 * k1, 1.0,
                                sin(world.z * k2 + uTime * 1.1) * 0.04 * k2));
    }
#endif
    vWorld = world.xyz;
    vNormal = normal;
    vUv = aUv;
    vLightPos = uLightViewProj * world;
    gl_Position = uViewProj * world;
}
)";

// Modes 1 and 3 skip lighting; mode 2 adds reflection and highlight to the lit result. Diffuse
// light wraps past the edge: a surface side-on to the light (ndl 0) still gets 0.25 / 1.25 = 0.2,
// and black starts at ndl -0.25. Points outside the shadow map count as lit. The shadow bias grows
// from 0.0008 facing the light to 0.0025 side-on, where one texel spans more depth.
constexpr const char* kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vLightPos;
in vec4 vColor;
uniform vec3 uEmission;
uniform sampler2D uTex;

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
    // One filtered tap compares a 2 x 2 footprint: a soft edge at the cost of one fetch.
    float lit = texture(uShadow, vec3(p.xy, p.z - bias));
    return mix(1.0 - uShadowStrength, 1.0, lit);
}

void main() {
    vec4 base = vColor;
#ifdef TEXTURED
    base *= texture(uTex, vUv);
#endif
#ifdef CUTOUT
    // Only this variant may discard: discarding anywhere turns off early depth rejection.
#if MODE == 3
    {
        // Arc fill: keep uArc degrees of the circle, clockwise from the top. The ends are
        // decided on uArc alone: rounding near the top and the undefined angle at the very
        // centre must neither open a full circle nor leave a dot in an empty one.
        vec2 d = vUv - vec2(0.5);
        float a = degrees(atan(d.x, d.y));
        if (a < 0.0) a += 360.0;
        if (uArc <= 0.0 || (uArc < 360.0 && a >= uArc)) discard;
    }
#endif
    if (base.a <= 0.003) discard;
#endif
    vec3 n = normalize(vNormal);
    vec3 color;
    float alpha = base.a;
#if MODE == 1 || MODE == 3
    color = base.rgb + uEmission;
#else
    if (uHasLight == 0) {
        color = base.rgb + uEmission;
    } else {
        float ndl = dot(n, -uLightDir);
        // Soft shading: light wraps a little around the terminator.
        float diffuse = clamp((ndl + 0.25) / 1.25, 0.0, 1.0);
        float shadow = ShadowFactor(n);
        // Sky light from above, darker bounce from below.
        vec3 ambient = uAmbient * mix(0.65, 1.1, n.y * 0.5 + 0.5);
        color = base.rgb * (ambient + uLightColor * diffuse * shadow) + uEmission;
#if MODE == 2
        {
            vec3 v = normalize(uCamPos - vWorld);
            float fresnel = pow(1.0 - max(dot(n, v), 0.0), 3.0);
            vec3 h = normalize(v - uLightDir);
            float spec = pow(max(dot(n, h), 0.0), 80.0) * shadow;
            color = mix(color, vec3(0.85, 0.93, 1.0), fresnel * 0.55) + uLightColor * spec * 0.8;
            alpha = clamp(base.a + fresnel * 0.35, 0.0, 1.0);
        }
#endif
    }
#endif
    if (uFog == 1) {
        float dist = length(uCamPos - vWorld);
        float f = clamp((dist - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
        color = mix(color, uFogColor, f);
    }
    fragColor = vec4(color, alpha);
}
)";

// Reads the same instance slots as the lit shader, so BindInstances serves both passes.
constexpr const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPos, 1.0); }
)";

// The shadow framebuffer has no colour buffer, so this output is dropped and only depth remains.
constexpr const char* kDepthFragment = R"(
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// Effect vertices arrive in world space, so there is no model matrix.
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

// Fog follows the same formula as the lit shader, so effects fade with the scene: with a range of
// 10 to 50, distance 30 is half fog. The 0.001 floor avoids dividing by zero when start and end
// are equal.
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

// The result is both the MODE the shaders are compiled with and half of the index into lit_, so a
// new mode needs changes in Init and the shaders too. Unknown shader names are lit (0); a missing
// material is unlit (1), which lets its magenta from DrawItems show at full strength.
int ModeFor(const Material* m) {
    if (!m) return 1;
    const std::string& s = m->shader;
    if (s == "Water") return 2;
    if (s == "Sprite") return 3;
    if (s == "Unlit" || s == "Unlit/Transparent") return 1;
    return 0;
}

// Builds an orthographic box around the focus point. With a shadowDistance of 40 the box is 80
// wide, the eye stands 120 back and the far plane is at 240, so the focus lies midway in depth and
// casters on the light's side of it are included.
Mat4 LightViewProjection(const FrameData& f) {
    Vec3 d = f.lightDirection.Normalized();
    // A zero direction cannot be looked along; straight down stands in.
    if (d.IsZero()) d = Vec3(0, -1, 0);
    float extent = std::max(2.0f, f.shadowDistance);
    Vec3 centre = f.focus;
    Vec3 eye = centre - d * (extent * 3.0f);
    // Near vertical light is almost parallel to the usual up vector, which would leave the
    // rotation undefined, so forward takes its place.
    Quat q = Quat::LookRotation(d, std::fabs(d.y) > 0.99f ? Vec3::Forward() : Vec3::Up());
    // GL looks down negative z, so z is negated after the inverse. This mirrors the view and is
    // why the shadow pass treats clockwise faces as front faces.
    Mat4 view = Mat4::Scaling({1, 1, -1}) * Mat4::TRS(eye, q, {1, 1, 1}).Inverse();
    return Mat4::Orthographic(-extent, extent, -extent, extent, 0.1f, extent * 6.0f) * view;
}

}  // namespace

// Uniform locations of one shader variant. A uniform the variant does not use gets location -1,
// which GL ignores when set, so DrawItems can set the same list on every variant.
struct GlBackend::LitProgram {
    unsigned id = 0;
    int viewProj, lightViewProj, time, emission, tex, arc;
    int lightDir, lightColor, ambient, hasLight, shadow, shadows, receive, shadowStrength, shadowTexel;
    int camPos, fog, fogColor, fogRange;
};

// Needs a current GL context, as Init creates GL objects at once. On failure it returns null with
// the reason in error, and the destructor releases whatever Init had already made.
std::unique_ptr<GlBackend> GlBackend::Create(void* (*getProc)(const char*), std::string& error,
                                             ShaderDialect dialect) {
    const char* missing = nullptr;
    if (!gl::Load(getProc, &missing)) {
        error = std::string("OpenGL function missing: ") + (missing ? missing : "?");
        return nullptr;
    }
    std::unique_ptr<GlBackend> b(new GlBackend());
    b->esShaders_ = dialect == ShaderDialect::Es300 || (dialect == ShaderDialect::Native && kNativeEs);
    if (!b->Init(error)) return nullptr;
    return b;
}

// Returns 0 with the compiler or linker log in error. Shaders made before the failing step are
// deleted on each path, so the caller has nothing to clean up.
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
    unsigned vs = compile(GL_VERTEX_SHADER, esShaders_ ? kEsVertexHeader : kGlslHeader, vertexBody);
    if (!vs) return 0;
    unsigned fs = compile(GL_FRAGMENT_SHADER, esShaders_ ? kEsFragmentHeader : kGlslHeader, fragmentBody);
    if (!fs) {
        gl::DeleteShader(vs);
        return 0;
    }
    unsigned p = gl::CreateProgram();
    gl::AttachShader(p, vs);
    gl::AttachShader(p, fs);
    gl::LinkProgram(p);
    // Attached shaders are only marked here; GL frees them together with the program.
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

bool GlBackend::InitLit(LitProgram& lp, int mode, bool textured, std::string& error) {
    std::string defines = "#define MODE " + std::to_string(mode) + "\n";
    if (textured) defines += "#define TEXTURED 1\n";
    // Only variants that need it may discard: discarding anywhere turns off early depth tests.
    if (textured || mode == 3) defines += "#define CUTOUT 1\n";
    // The defines lead the body because its #if lines test them; BuildProgram still puts the
    // #version header ahead of both.
    std::string vertex = defines + kLitVertex;
    std::string fragment = defines + kLitFragment;
    lp.id = BuildProgram(vertex.c_str(), fragment.c_str(), error);
    if (!lp.id) return false;
    LitProgram* lit = &lp;
    auto u = [&](const char* n) { return gl::GetUniformLocation(lit->id, n); };
    lit->viewProj = u("uViewProj");
    lit->lightViewProj = u("uLightViewProj");
    lit->time = u("uTime");
    lit->emission = u("uEmission");
    lit->tex = u("uTex");
    lit->arc = u("uArc");
    lit->lightDir = u("uLightDir");
    lit->lightColor = u("uLightColor");
    lit->ambient = u("uAmbient");
    lit->hasLight = u("uHasLight");
    lit->shadow = u("uShadow");
    lit->shadows = u("uShadows");
    lit->receive = u("uReceive");
    lit->shadowStrength = u("uShadowStrength");
    lit->shadowTexel = u("uShadowTexel");
    lit->camPos = u("uCamPos");
    lit->fog = u("uFog");
    lit->fogColor = u("uFogColor");
    lit->fogRange = u("uFogRange");
    return true;
}

// A shader that fails to build makes the whole set-up fail, while an incomplete shadow framebuffer
// only turns shadows off.
bool GlBackend::Init(std::string& error) {
    for (int mode = 0; mode < 4; ++mode)
        for (int textured = 0; textured < 2; ++textured) {
            // Two slots per mode, plain then textured: mode 2 textured is slot 5. DrawItems picks
            // its program with the same sum.
            auto& slot = lit_[size_t(mode * 2 + textured)];
            slot = std::make_unique<LitProgram>();
            if (!InitLit(*slot, mode, textured == 1, error)) return false;
        }

    depthProgram_ = BuildProgram(kDepthVertex, kDepthFragment, error);
    if (!depthProgram_) return false;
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
    // A sampler2DShadow lookup is defined only with compare mode on. It returns the share of
    // texels that pass: 1 where the point is no farther from the light than the stored depth.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    gl::GenFramebuffers(1, &shadowFbo_);
    gl::BindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
    // With depth as the only attachment, drawing and reading colour must both be set to none, or
    // desktop GL may call the framebuffer incomplete.
    GLenum none = GL_NONE;
    gl::DrawBuffers(1, &none);
    gl::ReadBuffer(GL_NONE);
    if (gl::CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::Warning("shadow map framebuffer incomplete; shadows are off");
        gl::DeleteFramebuffers(1, &shadowFbo_);
        // Zero marks shadows as unavailable; Render and DrawItems both test it.
        shadowFbo_ = 0;
    }
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);

    const uint8_t white[4] = {255, 255, 255, 255};
    whiteTex_ = MakeTexture(1, 1, white, false);

    gl::GenBuffers(1, &instanceVbo_);
    gl::GenVertexArrays(1, &fxVao_);
    gl::GenBuffers(1, &fxVbo_);
    // The vertex array remembers fxVbo_ and its layout. DrawEffects later refills that same
    // buffer, so these pointers never need setting again.
    gl::BindVertexArray(fxVao_);
    gl::BindBuffer(GL_ARRAY_BUFFER, fxVbo_);
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ColorVertex), reinterpret_cast<void*>(offsetof(ColorVertex, position)));
    gl::EnableVertexAttribArray(1);
    gl::VertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ColorVertex), reinterpret_cast<void*>(offsetof(ColorVertex, color)));
    gl::BindVertexArray(0);
    CheckErrors("set-up");
    // Set-up errors should not use up the limited number of messages CheckErrors logs.
    glErrors_ = 0;
    return true;
}

// Needs the context that made the objects to be current, since each delete is a GL call.
GlBackend::~GlBackend() {
    // A null pointer here means the functions were not loaded, so no delete could be called.
    if (!gl::DeleteBuffers) return;
    for (auto& [id, m] : meshes_) {
        gl::DeleteVertexArrays(1, &m.vao);
        gl::DeleteBuffers(1, &m.vbo);
        gl::DeleteBuffers(1, &m.ibo);
    }
    for (auto& [id, t] : textures_)
        if (t.id) gl::DeleteTextures(1, &t.id);
    if (whiteTex_) gl::DeleteTextures(1, &whiteTex_);
    if (shadowTex_) gl::DeleteTextures(1, &shadowTex_);
    if (shadowFbo_) gl::DeleteFramebuffers(1, &shadowFbo_);
    if (fxVbo_) gl::DeleteBuffers(1, &fxVbo_);
    if (instanceVbo_) gl::DeleteBuffers(1, &instanceVbo_);
    if (fxVao_) gl::DeleteVertexArrays(1, &fxVao_);
    for (auto& p : lit_)
        if (p && p->id) gl::DeleteProgram(p->id);
    if (depthProgram_) gl::DeleteProgram(depthProgram_);
    if (effectsProgram_) gl::DeleteProgram(effectsProgram_);
}

// GL can hold several errors at once, so they are read until none is left. The limit of 16 ends
// the loop if GetError keeps reporting, as it may with a lost context. Logging stops after 8
// errors in total while glErrors_ goes on counting, so a fault repeated every frame does not flood
// the log.
void GlBackend::CheckErrors(const char* where) {
    for (int i = 0; i < 16; ++i) {
        GLenum e = gl::GetError();
        if (e == GL_NO_ERROR) return;
        if (glErrors_ < 8) Log::Error("GL error 0x", std::hex, unsigned(e), std::dec, " in ", where);
        ++glErrors_;
    }
}

// Leaves the new texture bound on the active unit.
unsigned GlBackend::MakeTexture(int width, int height, const uint8_t* rgba, bool smooth) {
    unsigned t = 0;
    gl::GenTextures(1, &t);
    gl::BindTexture(GL_TEXTURE_2D, t);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // The mipmap filter needs a full chain of levels, otherwise the texture is incomplete and does
    // not sample properly; hence the same flag also generates them below.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, smooth ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (smooth) gl::GenerateMipmap(GL_TEXTURE_2D);
    return t;
}

// Replaces pixels in place, keeping the texture's id and size. It leaves the texture bound, which
// TextureFor relies on when it regenerates mipmaps.
void GlBackend::UpdateTexture(unsigned tex, int x, int y, int width, int height, const uint8_t* rgba) {
    gl::BindTexture(GL_TEXTURE_2D, tex);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::TexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

// Gives the GL texture for an image, uploading it if it is new or its version has moved on. Code
// that edits the pixels must therefore change the version, or the old copy stays in use. Null
// textures, empty sizes and too little pixel data give 0, which DrawItems takes as untextured.
unsigned GlBackend::TextureFor(const Texture* texture) {
    if (!texture) return 0;
    const Image& img = texture->image;
    if (img.width <= 0 || img.height <= 0 || img.rgba.size() < size_t(img.width) * size_t(img.height) * 4) return 0;
    GpuTexture& g = textures_[texture->Id()];
    if (g.id && g.version == texture->version) return g.id;
    const uint8_t* pixels = img.rgba.data();
    std::vector<uint8_t> flipped;
    if (!texture->vFromTop) {
        // GL reads the first row as the bottom one.
        flipped.resize(img.rgba.size());
        // Rows are copied in reverse: of three rows, row 0 comes from row 2. Textures with
        // vFromTop, such as the font atlas, skip this because their coordinates already count from
        // the top.
        const size_t row = size_t(img.width) * 4;
        for (int y = 0; y < img.height; ++y)
            std::memcpy(&flipped[size_t(y) * row], &img.rgba[size_t(img.height - 1 - y) * row], row);
        pixels = flipped.data();
    }
    // An unchanged size reuses the storage, so a growing font atlas is refilled rather than
    // recreated.
    if (g.id && g.width == img.width && g.height == img.height) {
        UpdateTexture(g.id, 0, 0, img.width, img.height, pixels);
        if (texture->mipmaps) gl::GenerateMipmap(GL_TEXTURE_2D);
    } else {
        if (g.id) gl::DeleteTextures(1, &g.id);
        g.id = MakeTexture(img.width, img.height, pixels, texture->mipmaps);
        g.width = img.width;
        g.height = img.height;
    }
    g.version = texture->version;
    return g.id;
}

GlBackend::GpuMesh* GlBackend::Upload(const Mesh& mesh) {
    GpuMesh& g = meshes_[mesh.Id()];
    // Marked before the early return, so meshes that are drawn but never change are not evicted.
    g.lastUsed = frameNo_;
    if (g.vao && g.version == mesh.version) return &g;
    if (!g.vao) {
        gl::GenVertexArrays(1, &g.vao);
        gl::GenBuffers(1, &g.vbo);
        gl::GenBuffers(1, &g.ibo);
    }
    // The index buffer binding is stored in the bound vertex array, so the array must be bound
    // before the buffers.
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
    // Unbound so that later index buffer binds cannot change this mesh. Callers must bind g->vao
    // themselves after Upload.
    gl::BindVertexArray(0);
    g.version = mesh.version;
    return &g;
}

// Render calls this every 300 frames, so a mesh goes 601 to 900 frames after its last use: last
// drawn in frame 300, it survives the check at 900 (exactly 600) and goes at 1200. If it is drawn
// again, Upload finds no entry and builds it anew.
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

namespace {
// A subMesh number past the end, including any number on a mesh without sub-meshes, selects the
// whole index buffer.
void IndexRange(const DrawItem& item, uint32_t& first, uint32_t& count) {
    const auto& subs = item.mesh->subMeshes;
    first = 0;
    count = uint32_t(item.mesh->indices.size());
    if (item.subMesh < subs.size()) {
        first = subs[item.subMesh].firstIndex;
        count = subs[item.subMesh].indexCount;
    }
}
}  // namespace

// Points slots 3 to 7 at the run starting with firstInstance. The start goes into the attribute
// offsets because these GL versions have no draw call with a base instance. The mesh's vertex
// array must be bound first, as it stores the pointers, and they must be set again for each run.
// The four model columns lie 16 bytes apart with the colour after them at byte 64, so the layout
// of Instance is fixed by this code.
void GlBackend::BindInstances(size_t firstInstance) {
    gl::BindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    const size_t base = firstInstance * sizeof(Instance);
    for (int c = 0; c < 4; ++c) {
        gl::EnableVertexAttribArray(GLuint(3 + c));
        gl::VertexAttribPointer(GLuint(3 + c), 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                reinterpret_cast<void*>(base + size_t(c) * 16));
        // A divisor of 1 moves to the next value once per instance instead of once per vertex.
        gl::VertexAttribDivisor(GLuint(3 + c), 1);
    }
    gl::EnableVertexAttribArray(7);
    gl::VertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(base + 64));
    gl::VertexAttribDivisor(7, 1);
}

// Refills a buffer that changes several times a frame. Capacity at least doubles when it grows, so
// slowly rising sizes do not reallocate each time: from 1000, a need of 1200 gives 2000 and a need
// of 5000 gives 5000.
void GlBackend::StreamToBuffer(unsigned vbo, size_t& capacity, const void* data, size_t bytes) {
    gl::BindBuffer(GL_ARRAY_BUFFER, vbo);
    if (bytes > capacity) capacity = std::max(bytes, capacity * 2);
    // Passing null asks for fresh storage, so the driver need not wait for earlier draws that
    // still read the old contents.
    gl::BufferData(GL_ARRAY_BUFFER, GLsizeiptr(capacity), nullptr, GL_STREAM_DRAW);
    gl::BufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), data);
}

// The shadow pass, the opaque pass and the transparent pass each fill the instance buffer.
void GlBackend::UploadInstances(const void* data, size_t bytes) { StreamToBuffer(instanceVbo_, instanceCapacity_, data, bytes); }

// Fills the shadow map that DrawItems samples, and both must get the same lightViewProj or the
// lookups would miss. Only opaque items cast.
void GlBackend::DrawShadows(const FrameData& f, const float* lightViewProj) {
    // One instanced draw per mesh and index range.
    auto& order = shadowOrder_;
    order.clear();
    for (const DrawItem& item : f.opaque) {
        if (!item.castShadows || !item.mesh || item.mesh->indices.empty()) continue;
        if (ModeFor(item.material) == 2) continue;  // water casts nothing
        order.push_back({{item.mesh->Id(), item.subMesh}, &item});
    }
    // Sorting puts equal keys side by side, which the run search below depends on. Instances are
    // then filled in this same order, so index i means the same item in both arrays.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    auto& instances = instances_;
    instances.resize(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        std::memcpy(instances[i].model, order[i].second->model.m, sizeof(float) * 16);
        // The depth shader does not read colour; it is filled so the shared buffer holds no
        // leftovers from another pass.
        std::fill(instances[i].color, instances[i].color + 4, 1.0f);
    }
    gl::BindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    gl::Viewport(0, 0, shadowSize_, shadowSize_);
    gl::Enable(GL_DEPTH_TEST);  // depth is only written while the test is on
    gl::DepthFunc(GL_LEQUAL);
    // Clearing depth obeys the write mask, so writing must be on before the clear.
    gl::DepthMask(GL_TRUE);
    gl::Clear(GL_DEPTH_BUFFER_BIT);
    // Back faces are culled as in the camera pass (the light's view is mirrored the same way):
    // a closed mesh's far side never decides a shadow, and it halves the triangles to set up.
    gl::Enable(GL_CULL_FACE);
    gl::CullFace(GL_BACK);
    gl::FrontFace(GL_CW);
    gl::Enable(GL_POLYGON_OFFSET_FILL);
    // Pushes stored depth away from the light, more on steep faces, so surfaces do not shadow
    // themselves. It adds to the bias in the lit shader.
    gl::PolygonOffset(1.5f, 3.0f);
    gl::UseProgram(depthProgram_);
    gl::UniformMatrix4fv(depthLightVP_, 1, GL_FALSE, lightViewProj);
    if (!instances.empty()) UploadInstances(instances.data(), instances.size() * sizeof(Instance));
    // Draws one run per step: keys A A B give a draw of two instances from 0, then one of a single
    // instance from 2.
    for (size_t i = 0; i < order.size();) {
        size_t j = i + 1;
        while (j < order.size() && order[j].first == order[i].first) ++j;
        const DrawItem& item = *order[i].second;
        GpuMesh* g = Upload(*item.mesh);
        gl::BindVertexArray(g->vao);
        BindInstances(i);
        uint32_t first, count;
        IndexRange(item, first, count);
        const bool twoSided = item.mesh->name == "Quad";  // drawn from both sides, so it casts from both
        if (twoSided) gl::Disable(GL_CULL_FACE);
        // The index offset is in bytes, four for each 32-bit index.
        gl::DrawElementsInstanced(GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_INT,
                                  reinterpret_cast<void*>(uintptr_t(first) * 4), GLsizei(j - i));
        if (twoSided) gl::Enable(GL_CULL_FACE);
        i = j;
    }
    gl::Disable(GL_POLYGON_OFFSET_FILL);
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    // The shadow pass used the map's own size, so the window's viewport must be put back for the
    // passes that follow.
    gl::Viewport(0, 0, f.width, f.height);
}

// Draws one list in runs of equal keys. Render sets blending and depth writes beforehand; the
// transparent flag here decides only whether items are sorted and whether their alpha is kept.
void GlBackend::DrawItems(const FrameData& f, const std::vector<DrawItem>& items, const float* viewProj,
                          const float* lightViewProj, bool transparent) {
    if (items.empty()) return;
    // Uniform values belong to a program, so the frame's values go to all variants up front and
    // the draw loop sets only what differs per batch.
    for (auto& prog : lit_) {
        const LitProgram& p = *prog;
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
        // The two samplers differ in type and must use different units, or GL rejects the draw.
        gl::Uniform1i(p.shadow, 1);
    }
    const LitProgram* current = nullptr;
    gl::ActiveTexture(GL_TEXTURE1);
    gl::BindTexture(GL_TEXTURE_2D, shadowTex_);
    // Unit 0 stays active from here on, so the binds made by TextureFor and the draw loop leave
    // the shadow map on unit 1 alone.
    gl::ActiveTexture(GL_TEXTURE0);

    // Keys and instances; opaque items are grouped, transparent ones keep their back-to-front
    // order and only merge with equal neighbours.
    auto& keyed = keyed_;
    keyed.clear();
    for (size_t i = 0; i < items.size(); ++i) {
        const DrawItem& item = items[i];
        // Skipped items get no key, so positions in keyed and items can differ; the stored index i
        // leads back to the item.
        if (!item.mesh || item.mesh->indices.empty()) continue;
        const Material* m = item.material;
        BatchKey k{};
        k.mesh = item.mesh->Id();
        k.subMesh = item.subMesh;
        k.mode = ModeFor(m);
        // Resolved while building the key, so any upload happens before drawing starts and items
        // sharing a texture can merge.
        k.texture = TextureFor(item.texture);
        if (m) {
            auto e = m->colors.find("_EmissionColor");
            if (e != m->colors.end()) {
                k.emission[0] = e->second.r;
                k.emission[1] = e->second.g;
                k.emission[2] = e->second.b;
            }
        }
        // 360 keeps the full circle, so materials without this value are not cut.
        k.arc = m ? m->GetFloat("_Arc1", 360.0f) : 360.0f;
        k.receive = item.receiveShadows;
        keyed.push_back({k, i});
    }
    // Opaque: grouped, and front to back inside a group so hidden fragments are rejected early.
    if (!transparent)
        std::stable_sort(keyed.begin(), keyed.end(), [&items](const auto& a, const auto& b) {
            // Depth is compared only when neither key is less, so nearness never splits a batch.
            // Keys A B A become two draws here, while the unsorted transparent list needs three.
            if (a.first < b.first) return true;
            if (b.first < a.first) return false;
            return items[a.second].depth < items[b.second].depth;
        });
    auto& instances = instances_;
    instances.resize(keyed.size());
    for (size_t i = 0; i < keyed.size(); ++i) {
        const DrawItem& item = items[keyed[i].second];
        std::memcpy(instances[i].model, item.model.m, sizeof(float) * 16);
        // Magenta makes an item without a material easy to spot.
        Color c = item.material ? item.material->color : Color(1, 0, 1, 1);
        // Opaque items ignore the material's alpha. In variants that discard, only the texture's
        // alpha can then cut holes.
        if (!transparent) c.a = 1.0f;
        instances[i].color[0] = c.r;
        instances[i].color[1] = c.g;
        instances[i].color[2] = c.b;
        instances[i].color[3] = c.a;
    }
    if (!instances.empty()) UploadInstances(instances.data(), instances.size() * sizeof(Instance));
    for (size_t i = 0; i < keyed.size();) {
        size_t j = i + 1;
        while (j < keyed.size() && keyed[j].first == keyed[i].first) ++j;
        const BatchKey& k = keyed[i].first;
        const DrawItem& item = items[keyed[i].second];
        GpuMesh* g = Upload(*item.mesh);
        const LitProgram* want = lit_[size_t(k.mode * 2 + (k.texture ? 1 : 0))].get();
        // Batches sharing a program skip the switch. The uniforms below apply to the program in
        // use, so they must come after it.
        if (want != current) {
            current = want;
            gl::UseProgram(current->id);
        }
        const LitProgram& p = *current;
        gl::Uniform3f(p.emission, k.emission[0], k.emission[1], k.emission[2]);
        gl::Uniform1f(p.arc, k.arc);
        gl::Uniform1i(p.receive, k.receive ? 1 : 0);
        // Binding white for untextured batches keeps the previous batch's texture from staying on
        // the unit.
        gl::BindTexture(GL_TEXTURE_2D, k.texture ? k.texture : whiteTex_);
        gl::BindVertexArray(g->vao);
        BindInstances(i);
        // Sprites and quads are seen from both sides.
        if (k.mode == 3 || item.mesh->name == "Quad") gl::Disable(GL_CULL_FACE);
        else gl::Enable(GL_CULL_FACE);
        uint32_t first, count;
        IndexRange(item, first, count);
        gl::DrawElementsInstanced(GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_INT,
                                  reinterpret_cast<void*>(uintptr_t(first) * 4), GLsizei(j - i));
        i = j;
    }
    // The last batch may have turned culling off.
    gl::Enable(GL_CULL_FACE);
}

// The effects are a plain list of world-space triangles, three vertices each, drawn in a single
// call in the order given. Depth testing and blending are left as Render set them for the
// transparent pass.
void GlBackend::DrawEffects(const FrameData& f, const float* viewProj) {
    if (f.effects.empty()) return;
    gl::UseProgram(effectsProgram_);
    gl::UniformMatrix4fv(fxViewProj_, 1, GL_FALSE, viewProj);
    gl::Uniform1i(fxFog_, f.fog ? 1 : 0);
    gl::Uniform3f(fxFogColor_, f.fogColor.r, f.fogColor.g, f.fogColor.b);
    gl::Uniform2f(fxFogRange_, f.fogStart, f.fogEnd);
    gl::Uniform3f(fxCam_, f.cameraPosition.x, f.cameraPosition.y, f.cameraPosition.z);
    gl::BindVertexArray(fxVao_);
    StreamToBuffer(fxVbo_, fxCapacity_, f.effects.data(), f.effects.size() * sizeof(ColorVertex));
    // These triangles may face either way, so neither side is culled.
    gl::Disable(GL_CULL_FACE);
    gl::DrawArrays(GL_TRIANGLES, 0, GLsizei(f.effects.size()));
    gl::Enable(GL_CULL_FACE);
    gl::BindVertexArray(0);
}

// The order matters: shadows before the items that sample them, opaque before transparent so that
// blending has a finished background, and the UI last, over everything. Without a camera the frame
// is just the sky colour and the UI.
void GlBackend::Render(const FrameData& f) {
    ++frameNo_;
    width_ = f.width;
    height_ = f.height;
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl::Viewport(0, 0, f.width, f.height);
    // Clearing obeys the write masks, so both are reset in case earlier drawing, such as the UI
    // pass, left them off.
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
        // Colour blends by source alpha, while alpha itself uses a source factor of one, so it
        // adds up as coverage: 0.5 over 0.5 gives 0.75.
        gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Transparent surfaces are still hidden by opaque ones but write no depth, so they do not
        // hide each other or the effects.
        gl::DepthMask(GL_FALSE);
        DrawItems(f, f.transparent, viewProj.m, lightVP.m, true);
        DrawEffects(f, viewProj.m);
        gl::DepthMask(GL_TRUE);
    }
    // State for the UI callback: no depth test, no culling, blending on.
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

// Returns false before the first Render or when the frame had no area, leaving out untouched. It
// reads the framebuffer bound at the time, so it belongs after Render.
bool GlBackend::ReadFrame(Image& out) {
    if (!drewFrame_ || width_ <= 0 || height_ <= 0) return false;
    out.width = width_;
    out.height = height_;
    std::vector<uint8_t> pixels(size_t(width_) * size_t(height_) * 4);
    // Rows are read without padding, matching the size of the pixel vector.
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::ReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    CheckErrors("screenshot");
    out.rgba.resize(pixels.size());
    // GL returns the bottom row first while out starts at the top, so rows are reversed: with a
    // height of 3, row 0 comes from row 2.
    const size_t row = size_t(width_) * 4;
    for (int y = 0; y < height_; ++y)
        std::memcpy(&out.rgba[size_t(y) * row], &pixels[size_t(height_ - 1 - y) * row], row);
    for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;  // the window has no alpha
    return true;
}

}  // namespace eng
