/*
 * Turns the frame's UI batch into GL draws with one shader program, one vertex array and one
 * streamed vertex buffer. Create installs a callback that the backend runs with each frame, and
 * Draw then uploads the whole batch at once and draws its runs in batch order. Blend and depth
 * state are not set here, so the draws use whatever is current.
 */
#include "engine/render/gl/gl_ui_pass.h"

#include <cstddef>

#include "engine/core/matrix.h"
#include "engine/render/backend.h"
#include "engine/render/gl/gl_api.h"
#include "engine/render/gl/gl_backend.h"
#include "engine/render/ui_batch.h"

namespace eng {

namespace {

constexpr const char* kUiVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uTransform;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uTransform * vec4(aPos, 1.0);
}
)";

constexpr const char* kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vColor * texture(uTex, vUv); }
)";

}  // namespace

std::unique_ptr<GlUiPass> GlUiPass::Create(GlBackend& backend, std::string& error) {
    std::unique_ptr<GlUiPass> p(new GlUiPass(backend));
    if (!p->Init(error)) return nullptr;
    GlUiPass* raw = p.get();
    // The callback holds a bare pointer, so the destructor has to uninstall it; the backend must
    // therefore outlive this object.
    backend.SetUiPass([raw](const FrameData& f) { raw->Draw(f); });
    return p;
}

GlUiPass::~GlUiPass() {
    backend_.SetUiPass({});
    if (!gl::DeleteBuffers) return;
    if (vbo_) gl::DeleteBuffers(1, &vbo_);
    if (vao_) gl::DeleteVertexArrays(1, &vao_);
    if (program_) gl::DeleteProgram(program_);
    if (white_) gl::DeleteTextures(1, &white_);
}

bool GlUiPass::Init(std::string& error) {
    program_ = backend_.BuildProgram(kUiVertex, kUiFragment, error);
    if (!program_) return false;
    uTransform_ = gl::GetUniformLocation(program_, "uTransform");
    uTex_ = gl::GetUniformLocation(program_, "uTex");
    gl::GenVertexArrays(1, &vao_);
    gl::GenBuffers(1, &vbo_);
    gl::BindVertexArray(vao_);
    // Each VertexAttribPointer call records the buffer bound at that moment into the bound vertex
    // array, so both binds come first. Streaming later replaces the buffer's storage but not its
    // name, so this layout is set once.
    gl::BindBuffer(GL_ARRAY_BUFFER, vbo_);
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, position)));
    gl::EnableVertexAttribArray(1);
    gl::VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, uv)));
    gl::EnableVertexAttribArray(2);
    gl::VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, color)));
    gl::BindVertexArray(0);
    const uint8_t white[4] = {255, 255, 255, 255};
    // Stands in for runs without a texture: sampling white multiplies the vertex colour by 1.
    white_ = backend_.MakeTexture(1, 1, white, false);
    return true;
}

void GlUiPass::Draw(const FrameData& f) {
    const UiBatch* batch = f.ui;
    if (!batch || batch->Empty()) return;
    // Textures first: uploading binds them, which must not happen between the draws.
    for (const UiRun& run : batch->runs) backend_.TextureFor(run.texture);
    gl::UseProgram(program_);
    gl::Uniform1i(uTex_, 0);
    gl::ActiveTexture(GL_TEXTURE0);
    gl::BindVertexArray(vao_);
    GlBackend::StreamToBuffer(vbo_, capacity_, batch->vertices.data(), batch->vertices.size() * sizeof(UiVertex));
    const Mat4 viewProj = f.projection * f.view;
    const Mat4 ortho = Mat4::Orthographic(0, float(f.width), 0, float(f.height), -1, 1);
    bool haveSpace = false, scissor = false;
    UiSpace space = UiSpace::Screen;
    for (const UiRun& run : batch->runs) {
        if (run.vertexCount == 0) continue;
        if (run.space == UiSpace::World && !f.hasCamera) continue;
        // haveSpace forces the upload for the first drawn run. Without it a leading Screen run
        // would match the initial value and draw with the matrix left from the previous frame.
        if (!haveSpace || run.space != space) {
            space = run.space;
            haveSpace = true;
            gl::UniformMatrix4fv(uTransform_, 1, GL_FALSE, space == UiSpace::World ? viewProj.m : ortho.m);
        }
        if (run.clipped != scissor) {
            scissor = run.clipped;
            if (scissor) gl::Enable(GL_SCISSOR_TEST);
            else gl::Disable(GL_SCISSOR_TEST);
        }
        // Set for every clipped run, since two in a row can have different rectangles. GL counts
        // scissor pixels from the lower left corner, and the clip is passed on unchanged.
        if (scissor) gl::Scissor(run.clip.x, run.clip.y, run.clip.width, run.clip.height);
        const unsigned tex = backend_.TextureFor(run.texture);
        gl::BindTexture(GL_TEXTURE_2D, tex ? tex : white_);
        gl::DrawArrays(GL_TRIANGLES, GLint(run.firstVertex), GLsizei(run.vertexCount));
    }
    // Scissoring also limits clears, so leaving it on would affect later passes and frames.
    if (scissor) gl::Disable(GL_SCISSOR_TEST);
}

}  // namespace eng
