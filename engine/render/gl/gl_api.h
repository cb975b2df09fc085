// The OpenGL 3.3 core / ES 3.0 functions the renderer uses, loaded at run time through the
// window's GL loader (no extension library needed).
#pragma once

#include <GL/glcorearb.h>

namespace eng::gl {

// The single list behind the declarations, the definitions and the loading code. X is a macro
// taking a pointer type and a name, and is expanded once per row, so one new row adds a function
// in all three places. Names omit the gl prefix: GetError is looked up as "glGetError" and called
// as gl::GetError. The spelling must therefore match the GL name exactly, capitals included, and
// the type must be the matching one from glcorearb.h, as Load casts to it unchecked. Every row is
// required: if one lookup gives null, Load fails and GlBackend::Create returns no backend.
#define ENG_GL_FUNCTIONS(X)                                                                    \
    X(PFNGLGETERRORPROC, GetError)                                                             \
    X(PFNGLGETSTRINGPROC, GetString)                                                           \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                                                       \
    X(PFNGLVIEWPORTPROC, Viewport)                                                             \
    X(PFNGLSCISSORPROC, Scissor)                                                               \
    X(PFNGLCLEARCOLORPROC, ClearColor)                                                         \
    X(PFNGLCLEARPROC, Clear)                                                                   \
    X(PFNGLENABLEPROC, Enable)                                                                 \
    X(PFNGLDISABLEPROC, Disable)                                                               \
    X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                                           \
    X(PFNGLDEPTHFUNCPROC, DepthFunc)                                                           \
    X(PFNGLDEPTHMASKPROC, DepthMask)                                                           \
    X(PFNGLCOLORMASKPROC, ColorMask)                                                           \
    X(PFNGLCULLFACEPROC, CullFace)                                                             \
    X(PFNGLFRONTFACEPROC, FrontFace)                                                           \
    X(PFNGLPOLYGONOFFSETPROC, PolygonOffset)                                                   \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                                                         \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                                   \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                                         \
    X(PFNGLBUFFERDATAPROC, BufferData)                                                         \
    X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                                                   \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                               \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                                         \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                               \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                               \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                                       \
    X(PFNGLCREATESHADERPROC, CreateShader)                                                     \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                                                     \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                                                   \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                                                       \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                                             \
    X(PFNGLDELETESHADERPROC, DeleteShader)                                                     \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                                   \
    X(PFNGLATTACHSHADERPROC, AttachShader)                                                     \
    X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)                                         \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                                                       \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                                     \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                                           \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                                   \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                                         \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                                         \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                                           \
    X(PFNGLUNIFORM1FPROC, Uniform1f)                                                           \
    X(PFNGLUNIFORM2FPROC, Uniform2f)                                                           \
    X(PFNGLUNIFORM3FPROC, Uniform3f)                                                           \
    X(PFNGLUNIFORM4FPROC, Uniform4f)                                                           \
    X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                                             \
    X(PFNGLDRAWELEMENTSPROC, DrawElements)                                                     \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                                                         \
    X(PFNGLDRAWELEMENTSINSTANCEDPROC, DrawElementsInstanced)                                   \
    X(PFNGLVERTEXATTRIBDIVISORPROC, VertexAttribDivisor)                                       \
    X(PFNGLGENTEXTURESPROC, GenTextures)                                                       \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                                 \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                                                       \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                                         \
    X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                                                   \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                                   \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                                   \
    X(PFNGLGENERATEMIPMAPPROC, GenerateMipmap)                                                 \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                                               \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                                         \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                               \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                                     \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                                 \
    X(PFNGLDRAWBUFFERSPROC, DrawBuffers)                                                       \
    X(PFNGLREADBUFFERPROC, ReadBuffer)                                                         \
    X(PFNGLREADPIXELSPROC, ReadPixels)                                                         \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)

// Declares without defining, so each source file that includes this header shares the one pointer
// defined in gl_api.cpp. Without extern every such file would define its own copy and the link
// would fail on duplicates.
#define ENG_GL_DECLARE(type, name) extern type name;
// For the Clear row this gives "extern PFNGLCLEARPROC Clear;". The expansion stands inside
// eng::gl, which keeps short names such as Clear, Enable and Viewport from clashing with others.
// The pointers are null until Load sets them, and calling one before that is undefined.
ENG_GL_FUNCTIONS(ENG_GL_DECLARE)
#undef ENG_GL_DECLARE

// Loads every function through `getProc`; false (with the first missing name) on failure.
bool Load(void* (*getProc)(const char*), const char** missing);

}  // namespace eng::gl
