/*
 * Draws 2D and 3D vertex lists through OpenGL, either with the fixed-function pipeline (legacy) or
 * with one shader program compiled from the GLSL 150 sources or, on the embedded profile, the GLSL
 * 100 ones. All functions share one RendererState holding the profile flags, the projection, view
 * and object matrices, their two products and the program objects. SetLegacyOpenGL and
 * SetEmbeddedProfile must run before Initialize, which reads both to choose the path and the
 * shader sources; Initialize then marks the context available and Cleanup reverses that.
 * BeginRendering rebuilds the projection from the viewport and screen size and resets render state
 * each frame, and every matrix setter ends in SetObjectMatrix, which recomputes the products and
 * uploads them while a context exists.
 */
#include "grellwick/graphics/gw_renderer.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_logger.h"
#include "grellwick/graphics/gw_screen.h"

#include <GL/glew.h>

#include <cstddef>
#include <vector>

namespace Grellwick::gwImplementation::Renderer {

namespace {

using Math::Matrix4;

// Both source sets compute the same thing. Positions are floored before the
// transform so that sprites and text do not shimmer between pixels; the
// matrix is a row-major matrix multiplied by a row vector on its left.
constexpr const char* kVertexShader150 = R"(#version 150
in vec2 vertexPosition;
in vec4 vertexColor;
in vec2 vertexTextureUV;
uniform mat4 uObjectToProjection;
out vec4 fragmentColor;
out vec2 fragmentTextureUV;
void main()
{
    gl_Position = vec4(floor(vertexPosition), 0.0, 1.0) * uObjectToProjection;
    fragmentColor = vec4(vertexColor.rgb * vertexColor.a, vertexColor.a);
    fragmentTextureUV = vertexTextureUV;
}
)";

constexpr const char* kFragmentShader150 = R"(#version 150
precision highp float;
in vec4 fragmentColor;
in vec2 fragmentTextureUV;
uniform sampler2D diffuseTexture;
uniform mat4 colorMatrix;
uniform vec4 colorTint;
out vec4 finalFragColor;
void main()
{
    vec4 texel = texture(diffuseTexture, fragmentTextureUV);
    vec4 result = clamp(colorTint + colorMatrix * texel, 0.0, 1.0) * fragmentColor;
    finalFragColor = vec4(result.rgb * result.a, result.a);
    if (finalFragColor.a < 0.01) {
        discard;
    }
}
)";

constexpr const char* kVertexShader100 = R"(#version 100
attribute vec2 vertexPosition;
attribute vec4 vertexColor;
attribute vec2 vertexTextureUV;
uniform mat4 uObjectToProjection;
varying vec4 fragmentColor;
varying vec2 fragmentTextureUV;
void main()
{
    gl_Position = vec4(floor(vertexPosition), 0.0, 1.0) * uObjectToProjection;
    fragmentColor = vec4(vertexColor.rgb * vertexColor.a, vertexColor.a);
    fragmentTextureUV = vertexTextureUV;
}
)";

constexpr const char* kFragmentShader100 = R"(#version 100
precision highp float;
varying vec4 fragmentColor;
varying vec2 fragmentTextureUV;
uniform sampler2D diffuseTexture;
uniform mat4 colorMatrix;
uniform vec4 colorTint;
void main()
{
    vec4 texel = texture2D(diffuseTexture, fragmentTextureUV);
    vec4 result = clamp(colorTint + colorMatrix * texel, 0.0, 1.0) * fragmentColor;
    gl_FragColor = vec4(result.rgb * result.a, result.a);
    if (gl_FragColor.a < 0.01) {
        discard;
    }
}
)";

// legacy chooses the fixed-function path, embedded the GLSL 100 sources and no vertex array
// objects, and contextAvailable gates whether matrix changes reach OpenGL; SetObjectMatrix keeps
// the matrices and their products in step.
struct RendererState {
    bool legacy = false;
    bool embedded = false;
    bool contextAvailable = false;
    Matrix4 projection;
    Matrix4 view;
    Matrix4 object;
    Matrix4 objectToView;
    Matrix4 objectToProjection;
    // Saved object matrices for PushMatrix and PopMatrix, used only off the legacy path, where
    // OpenGL's own matrix stack serves instead.
    std::vector<Matrix4> stack;
    GLuint program = 0;
    GLuint vertexShader = 0;
    GLuint fragmentShader = 0;
};

// A function-local static, so the state exists from first use, before any context, and the profile
// flags can be set early.
RendererState& State()
{
    static RendererState state;
    return state;
}

GLenum ToOpenGLMode(Graphics::PrimitiveType type)
{
    // Triangles, and any value not listed, fall through to GL_TRIANGLES.
    switch (type) {
    case Graphics::PrimitiveType::TriangleStrip: return GL_TRIANGLE_STRIP;
    case Graphics::PrimitiveType::TriangleFan: return GL_TRIANGLE_FAN;
    case Graphics::PrimitiveType::Lines: return GL_LINES;
    case Graphics::PrimitiveType::LineStrip: return GL_LINE_STRIP;
    case Graphics::PrimitiveType::LineLoop: return GL_LINE_LOOP;
    case Graphics::PrimitiveType::Triangles: break;
    }
    return GL_TRIANGLES;
}

void LogOpenGLVersion()
{
    GLint major = 0;
    GLint minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Contexts older than 3.0 and ES 2.0 do not know these two queries.
    while (glGetError() != GL_NO_ERROR) {
    }
    // A null result from glGetString is logged as an empty string, so the %s format never receives
    // a null pointer.
    auto text = [](GLenum name) {
        const GLubyte* value = glGetString(name);
        return value != nullptr ? reinterpret_cast<const char*>(value) : "";
    };
    Core::LogInternal(3, "\n-----------------------\nGrellwick is using OpenGL %d.%d\n", major, minor);
    Core::LogInternal(3, "> Renderer: %s\n", text(GL_RENDERER));
    Core::LogInternal(3, "> Vendor: %s\n", text(GL_VENDOR));
    Core::LogInternal(3, "> Version: %s\n", text(GL_VERSION));
    Core::LogInternal(3, "> GLSL Version: %s\n\n", text(GL_SHADING_LANGUAGE_VERSION));
}

// The shader is returned even when compilation failed; CheckShaderCompiled only logs and raises
// the error.
GLuint CompileShader(GLenum stage, const char* source)
{
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    CheckShaderCompiled(shader);
    return shader;
}

void BuildProgram()
{
    RendererState& state = State();
    const bool embedded = state.embedded;
    state.vertexShader = CompileShader(GL_VERTEX_SHADER, embedded ? kVertexShader100 : kVertexShader150);
    state.fragmentShader = CompileShader(GL_FRAGMENT_SHADER, embedded ? kFragmentShader100 : kFragmentShader150);

    state.program = glCreateProgram();
    glAttachShader(state.program, state.vertexShader);
    glAttachShader(state.program, state.fragmentShader);
    // The locations are fixed before linking so that RenderVertices can address position, colour
    // and UV as attributes 0, 1 and 2 without querying the program.
    glBindAttribLocation(state.program, 0, "vertexPosition");
    glBindAttribLocation(state.program, 1, "vertexColor");
    glBindAttribLocation(state.program, 2, "vertexTextureUV");
    glLinkProgram(state.program);
    CheckProgramLinked(state.program);
    // Leaves the program current; CurrentProgramUniform and every uniform upload depend on it
    // being the one in use.
    glUseProgram(state.program);
}

// Looks the uniform up in whichever program is current and yields -1 when none is, which callers
// treat as not found.
GLint CurrentProgramUniform(const char* name)
{
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    return program != 0 ? glGetUniformLocation(static_cast<GLuint>(program), name) : -1;
}

// Element 1 (row 0, column 1) moves to element 4 (row 1, column 0); the diagonal 0, 5, 10 and 15
// stays put.
Matrix4 Transposed(const Matrix4& matrix)
{
    Matrix4 result;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            result[column * 4 + row] = matrix[row * 4 + column];
        }
    }
    return result;
}

// The shaders multiply a row vector by the row-major matrix, so the matrix is
// uploaded transposed. OpenGL ES 2.0 refuses the transpose flag, so on that
// profile the transposition is done here instead.
void UploadTransposedMatrix(GLint location, const Matrix4& matrix)
{
    if (State().embedded) {
        const Matrix4 transposed = Transposed(matrix);
        glUniformMatrix4fv(location, 1, GL_FALSE, transposed.elements);
    }
    else {
        glUniformMatrix4fv(location, 1, GL_TRUE, matrix.elements);
    }
}

// Vertex arrays are created per draw; ES 2.0 has no vertex array objects and
// draws from the attribute state alone.
struct TemporaryVertexArray {
    GLuint vertexArray = 0;
    GLuint buffer = 0;

    // On the embedded profile no array object is made and vertexArray stays 0, which the
    // destructor checks. The buffer stays bound to GL_ARRAY_BUFFER, so the offsets given to
    // SetAttribute refer to it.
    TemporaryVertexArray(const void* data, size_t bytes, const char* traceFormat)
    {
        if (!State().embedded) {
            glGenVertexArrays(1, &vertexArray);
            glBindVertexArray(vertexArray);
        }
        glGenBuffers(1, &buffer);
        Core::LogInternal(5, traceFormat, buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
    }

    // Runs when the drawing function's scope ends, after glDrawArrays, so the buffer outlives the
    // draw call.
    ~TemporaryVertexArray()
    {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDeleteBuffers(1, &buffer);
        if (vertexArray != 0) {
            glBindVertexArray(0);
            glDeleteVertexArrays(1, &vertexArray);
        }
    }
};

void SetAttribute(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, size_t offset)
{
    // With a buffer bound, the pointer argument is read as a byte offset into it, hence the cast
    // from offset.
    glVertexAttribPointer(index, size, type, normalized, stride, reinterpret_cast<const void*>(offset));
    glEnableVertexAttribArray(index);
}

// The low byte is red, then green, blue and alpha upwards: 0x80FF0000 gives red 0, green 0, blue
// 255, alpha 128.
void LegacyColor(uint32 color)
{
    glColor4ub(static_cast<GLubyte>(color & 0xFF), static_cast<GLubyte>((color >> 8) & 0xFF),
               static_cast<GLubyte>((color >> 16) & 0xFF), static_cast<GLubyte>((color >> 24) & 0xFF));
}

} // namespace

bool CheckShaderCompiled(uint32 shader)
{
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_TRUE) {
        return true;
    }
    // The log is cut at 4096 bytes, the terminating zero included.
    char log[4096] = {};
    glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
    Core::LogInternal(1, "Shader Compiler Error: %s\n", log);
    Core::Error::TriggerError(__FILE__, __LINE__, "gwInternalError: Shader did not compile, what does log say?");
    // Reached only if TriggerError returns.
    return false;
}

bool CheckProgramLinked(uint32 program)
{
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == GL_TRUE) {
        return true;
    }
    char log[4096] = {};
    glGetProgramInfoLog(program, sizeof(log), nullptr, log);
    Core::LogInternal(1, "Shader Linker Error: %s\n", log);
    Core::Error::TriggerError(__FILE__, __LINE__, "gwInternalError: Program did not link, what does log say?");
    return false;
}

void Initialize()
{
    LogOpenGLVersion();
    RendererState& state = State();
    // Legacy selects the modelview stack, which the later glLoadMatrixf, glTranslatef and similar
    // calls expect; no program is built.
    if (state.legacy) {
        glMatrixMode(GL_MODELVIEW);
        state.contextAvailable = true;
        return;
    }
    BuildProgram();
    // Set only after the program exists, so SetObjectMatrix never uploads before there is a
    // program to take the value.
    state.contextAvailable = true;
}

void Cleanup()
{
    RendererState& state = State();
    // Cleared first, so any matrix change after this point stays in the state and touches no
    // OpenGL object.
    state.contextAvailable = false;
    if (!state.legacy) {
        // The program is unbound before it and its shaders are deleted, and the names are zeroed
        // so a later Cleanup deletes only name 0, which OpenGL ignores.
        glUseProgram(0);
        glDeleteProgram(state.program);
        glDeleteShader(state.fragmentShader);
        glDeleteShader(state.vertexShader);
        state.program = 0;
        state.fragmentShader = 0;
        state.vertexShader = 0;
    }
    glFlush();
    // Waits for every queued command to finish before the context is torn down.
    glFinish();
}

bool IsContextAvailable() { return State().contextAvailable; }

void BeginRendering()
{
    RendererState& state = State();
    // The viewport origin offsets the projection, while the width and height come from the screen,
    // not from the viewport size.
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const float left = static_cast<float>(viewport[0]);
    const float right = static_cast<float>(viewport[0] + Graphics::ScreenWidth());
    const float top = static_cast<float>(viewport[1]);
    const float bottom = static_cast<float>(viewport[1] + Graphics::ScreenHeight());

    // Orthographic, near -1 and far 1, y pointing down: (0, 0) is the
    // viewport's top-left corner.
    Matrix4 projection;
    // For viewport origin (0, 0) and an 800 by 600 screen, elements 0 and 5 are 0.0025 and -1/300
    // and elements 12 and 13 are -1 and 1, so x from 0 to 800 maps to -1 to 1 and y from 0 to 600
    // maps to 1 to -1.
    projection.elements[0] = 2.0f / (right - left);
    projection.elements[5] = 2.0f / (top - bottom);
    projection.elements[10] = -1.0f;
    projection.elements[12] = -(right + left) / (right - left);
    projection.elements[13] = -(top + bottom) / (top - bottom);
    projection.elements[14] = 0.0f;
    projection.elements[15] = 1.0f;
    state.projection = projection;
    if (state.legacy) {
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(state.projection.elements);
        glMatrixMode(GL_MODELVIEW);
    }
    // Resetting view and object each frame also uploads a fresh objectToProjection built from the
    // new projection.
    state.view = Matrix4::Identity();
    SetObjectMatrix(Matrix4::Identity());

    glEnable(GL_DEPTH_TEST);
    // LEQUAL lets geometry at equal depth, such as 2D vertices all at z 0, pass, so later draws
    // cover earlier ones.
    glDepthFunc(GL_LEQUAL);
    // Colours are premultiplied by their alpha.
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // With clockwise front faces and back faces culled, a shape wound counter-clockwise on screen
    // is not drawn; RenderQuad orders its vertices for this.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);

    if (state.legacy) {
        // Restored by glPopAttrib in EndRendering, so each BeginRendering on the legacy path needs
        // a matching EndRendering.
        glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_LIGHTING);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_ALPHA_TEST);
        // Fragments with alpha at or below 0.1 are dropped, the legacy counterpart of the shaders'
        // discard below 0.01.
        glAlphaFunc(GL_GREATER, 0.1f);
        return;
    }
    // The diffuseTexture sampler reads unit 0, which is left active for texture binding.
    glActiveTexture(GL_TEXTURE0);
    glUniform1i(CurrentProgramUniform("diffuseTexture"), 0);
    // Restores the plain colour transform each frame, undoing any single-channel setting left from
    // earlier drawing.
    SetColorMatrix(false);
}

void EndRendering()
{
    if (State().legacy) {
        glPopAttrib();
    }
}

void SetLegacyOpenGL(bool legacy) { State().legacy = legacy; }
bool IsLegacyOpenGL() { return State().legacy; }
void SetEmbeddedProfile(bool embedded) { State().embedded = embedded; }
bool IsEmbeddedProfile() { return State().embedded; }

const Matrix4& GetProjectionMatrix() { return State().projection; }
const Matrix4& GetViewMatrix() { return State().view; }
const Matrix4& GetObjectMatrix() { return State().object; }

void SetObjectMatrix(const Matrix4& matrix)
{
    RendererState& state = State();
    state.object = matrix;
    // Both products are recomputed on every change, objectToView from object and view, then
    // objectToProjection from that and projection.
    Math::MultiplyMatrices(state.objectToView, state.object, state.view);
    Math::MultiplyMatrices(state.objectToProjection, state.objectToView, state.projection);
    // The matrices are kept without a context too; they reach OpenGL only
    // while one exists.
    if (!state.contextAvailable) {
        return;
    }
    if (state.legacy) {
        // Legacy loads only objectToView as the modelview matrix, since the projection sits on
        // OpenGL's projection stack.
        glLoadMatrixf(state.objectToView.elements);
        return;
    }
    const GLint location = CurrentProgramUniform("uObjectToProjection");
    // A program without uObjectToProjection yields -1 and the upload is skipped.
    if (location >= 0) {
        UploadTransposedMatrix(location, state.objectToProjection);
    }
}

void SetViewMatrix(const Matrix4& matrix)
{
    State().view = matrix;
    // Passing the unchanged object matrix recomputes both products for the new view.
    SetObjectMatrix(State().object);
}

void SetProjectionMatrix(const Matrix4& matrix)
{
    RendererState& state = State();
    state.projection = matrix;
    // Legacy replaces OpenGL's projection matrix and goes back to the modelview stack that the
    // other calls assume.
    if (state.legacy) {
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(state.projection.elements);
        glMatrixMode(GL_MODELVIEW);
        return;
    }
    SetObjectMatrix(state.object);
}

void MultiplyObjectMatrix(const Matrix4& matrix)
{
    if (State().legacy) {
        glMultTransposeMatrixf(matrix.elements);
        return;
    }
    // The new matrix comes first in the product, before the current object matrix, as in
    // Translate, Scale and Rotate.
    SetObjectMatrix(Math::MultiplyMatricesCopy(matrix, State().object));
}

void Translate(float x, float y, float z)
{
    if (State().legacy) {
        glTranslatef(x, y, z);
        return;
    }
    Matrix4 translation;
    // The translation sits in elements 12 to 14, the same slots BeginRendering uses for the
    // projection's offset.
    translation.elements[12] = x;
    translation.elements[13] = y;
    translation.elements[14] = z;
    SetObjectMatrix(Math::MultiplyMatricesCopy(translation, State().object));
}

void Scale(float x, float y, float z)
{
    if (State().legacy) {
        glScalef(x, y, z);
        return;
    }
    Matrix4 scale;
    scale.elements[0] = x;
    scale.elements[5] = y;
    scale.elements[10] = z;
    SetObjectMatrix(Math::MultiplyMatricesCopy(scale, State().object));
}

void Rotate(float angle, float axisX, float axisY, float axisZ)
{
    if (State().legacy) {
        glRotatef(angle, axisX, axisY, axisZ);
        return;
    }
    // Negated because y points down on screen: a positive angle then turns
    // counter-clockwise as the viewer sees it.
    const float radians = -angle * 3.1415927f / 180.0f;
    const Matrix4 rotation = Math::CreateRotationMatrix(Math::Vector3{axisX, axisY, axisZ}, radians);
    SetObjectMatrix(Math::MultiplyMatricesCopy(rotation, State().object));
}

void PushMatrix()
{
    if (State().legacy) {
        glPushMatrix();
        return;
    }
    // Saves a copy of the current object matrix; only PopMatrix brings it back.
    State().stack.push_back(State().object);
}

void PopMatrix()
{
    RendererState& state = State();
    if (state.legacy) {
        glPopMatrix();
        return;
    }
    // An unmatched pop raises the error and leaves the object matrix as it was.
    if (state.stack.empty()) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Can't pop matrix, there is no matrix to pop.");
        return;
    }
    // Restored through SetObjectMatrix, so the products and the uniform follow the saved matrix.
    SetObjectMatrix(state.stack.back());
    state.stack.pop_back();
}

void SetColorMatrix(bool singleChannel)
{
    RendererState& state = State();
    if (state.legacy) {
        return;
    }
    // Column j of "colorMatrix" is floats 4j to 4j + 3 (uploaded as is).
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float tint[4] = {0, 0, 0, 0};
    // The fragment shader computes clamp(colorTint + colorMatrix * texel), so the identity with
    // zero tint passes the texel through. In single-channel mode the tint of 1 pushes red, green
    // and blue to 1 after clamping, leaving white whose alpha comes from one texel channel.
    if (singleChannel) {
        tint[0] = tint[1] = tint[2] = 1.0f;
        // Column 3 adds the texel's alpha to each colour row while alpha keeps the identity row,
        // so texel (0, 0, 0, 0.5) gives (1, 1, 1, 0.5).
        if (state.embedded) {
            // Alpha-only glyphs: every colour channel gains the alpha.
            matrix[12] = matrix[13] = matrix[14] = 1.0f;
        }
        else {
            // Red-only glyphs: red spreads into every channel.
            for (float& element : matrix) {
                element = 0.0f;
            }
            // Only column 0 is ones, so every output channel receives the texel's red; red 0.3
            // gives (1, 1, 1, 0.3) after the tint and clamp.
            matrix[0] = matrix[1] = matrix[2] = matrix[3] = 1.0f;
        }
    }
    const GLint matrixLocation = CurrentProgramUniform("colorMatrix");
    const GLint tintLocation = CurrentProgramUniform("colorTint");
    if (matrixLocation < 0) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwInternalError: GLSL Uniform \"colorMatrix\" was not found in shader program.");
    }
    if (tintLocation < 0) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwInternalError: GLSL Uniform \"colorTint\" was not found in shader program.");
    }
    // Sent without transposition, since the array is already laid out column by column.
    glUniformMatrix4fv(matrixLocation, 1, GL_FALSE, matrix);
    glUniform4fv(tintLocation, 1, tint);
}

void RenderVertices(const Graphics::PrimitiveType& type, const Graphics::Vertex2D* vertices, uint32 count)
{
    // An empty list returns before any buffer is created or glBegin is issued.
    if (count == 0) {
        return;
    }
    if (State().legacy) {
        glBegin(ToOpenGLMode(type));
        for (uint32 index = 0; index < count; ++index) {
            const Graphics::Vertex2D& vertex = vertices[index];
            // Texture coordinate and colour come before glVertex2f because each vertex takes the
            // current values at that call.
            glTexCoord2f(vertex.u, vertex.v);
            LegacyColor(vertex.color);
            glVertex2f(vertex.x, vertex.y);
        }
        glEnd();
        return;
    }
    using Graphics::Vertex2D;
    // The buffer and array object live until arrays leaves scope at the end of the function, after
    // the draw.
    const TemporaryVertexArray arrays(vertices, count * sizeof(Vertex2D), "gwiTrace: Generating buffer: %d\n");
    SetAttribute(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2D), offsetof(Vertex2D, x));
    // Four normalized unsigned bytes, so a channel of 255 reaches the shader as 1.0.
    SetAttribute(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex2D), offsetof(Vertex2D, color));
    SetAttribute(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2D), offsetof(Vertex2D, u));
    glDrawArrays(ToOpenGLMode(type), 0, static_cast<GLsizei>(count));
    // Disabling the arrays keeps a later draw from reading these attribute pointers once the
    // buffer is deleted.
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    glDisableVertexAttribArray(2);
}

void RenderVertices3D(const Graphics::PrimitiveType& type, const Graphics::Vertex3D* vertices, uint32 count)
{
    if (count == 0) {
        return;
    }
    if (State().legacy) {
        glBegin(ToOpenGLMode(type));
        for (uint32 index = 0; index < count; ++index) {
            const Graphics::Vertex3D& vertex = vertices[index];
            glTexCoord2f(vertex.u, vertex.v);
            LegacyColor(vertex.color);
            glVertex3f(vertex.x, vertex.y, vertex.z);
        }
        glEnd();
        return;
    }
    using Graphics::Vertex3D;
    const TemporaryVertexArray arrays(vertices, count * sizeof(Vertex3D), "gwiTrace: Generating buffer 3D: %d\n");
    // Position takes three floats here, the normal is attribute 1, the colour attribute 2 and the
    // UV a fourth attribute, 3.
    SetAttribute(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex3D), offsetof(Vertex3D, x));
    SetAttribute(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex3D), offsetof(Vertex3D, normalX));
    SetAttribute(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex3D), offsetof(Vertex3D, color));
    SetAttribute(3, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex3D), offsetof(Vertex3D, u));
    glDrawArrays(ToOpenGLMode(type), 0, static_cast<GLsizei>(count));
    for (GLuint index = 0; index < 4; ++index) {
        glDisableVertexAttribArray(index);
    }
}

void RenderQuad(const Math::Vector2& topLeft, const Math::Vector2& bottomRight, uint32 colorTopLeft,
                uint32 colorTopRight, uint32 colorBottomLeft, uint32 colorBottomRight, float uMin, float vMin,
                float uMax, float vMax)
{
    // topLeft (10, 20) and bottomRight (30, 40) give the strip (10, 40), (10, 20), (30, 40), (30,
    // 20), with vMin on the top edge and vMax on the bottom.
    const float left = topLeft.x;
    const float top = topLeft.y;
    const float right = bottomRight.x;
    const float bottom = bottomRight.y;
    // Strip order bottom-left, top-left, bottom-right, top-right: clockwise
    // on screen, the front face.
    const Graphics::Vertex2D vertices[4] = {
        {left, bottom, colorBottomLeft, uMin, vMax},
        {left, top, colorTopLeft, uMin, vMin},
        {right, bottom, colorBottomRight, uMax, vMax},
        {right, top, colorTopRight, uMax, vMin},
    };
    RenderVertices(Graphics::PrimitiveType::TriangleStrip, vertices, 4);
}

void RenderQuad(const Math::Vector2& topLeft, const Math::Vector2& bottomRight, uint32 color, float uMin, float vMin,
                float uMax, float vMax)
{
    RenderQuad(topLeft, bottomRight, color, color, color, color, uMin, vMin, uMax, vMax);
}

} // namespace Grellwick::gwImplementation::Renderer
