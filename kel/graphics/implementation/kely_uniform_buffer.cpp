/*
 * Stages up to kMaximumElements matrices on the CPU with Push, then Bind copies the staged bytes
 * into a GL uniform buffer at binding point 0 for a shader's named block. The GL buffer exists
 * only between CreateGraphicsContext and DestroyGraphicsContext, and each GL call first checks for
 * a context and loaded entry points.
 */
#include "kel/graphics/implementation/kely_uniform_buffer.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/graphics/gw_renderer.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>

namespace Kelvane::kelImplementation {

namespace {

bool CanUseBuffers()
{
    // glGenBuffers stays null until GLEW has loaded the entry points.
    return Grellwick::gwImplementation::Renderer::IsContextAvailable() && glGenBuffers != nullptr;
}

} // namespace

UniformBuffer::UniformBuffer(uint64 capacity, uint64 elementSize) : mCapacity(capacity), mElementSize(elementSize) {}

UniformBuffer::~UniformBuffer() { DestroyGraphicsContext(); }

void UniformBuffer::CreateGraphicsContext()
{
    // A second call is ignored, and so is a call without a context.
    if (mBuffer != 0 || !CanUseBuffers()) {
        return;
    }
    glGenBuffers(1, &mBuffer);
    glBindBuffer(GL_UNIFORM_BUFFER, mBuffer);
    glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(mCapacity * mElementSize), nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
}

void UniformBuffer::DestroyGraphicsContext()
{
    if (mBuffer != 0 && CanUseBuffers()) {
        glDeleteBuffers(1, &mBuffer);
    }
    // The handle is cleared even when no context is left to delete it in.
    mBuffer = 0;
}

bool UniformBuffer::Push(const Grellwick::Math::Matrix4& matrix)
{
    using Grellwick::Core::Error::TriggerError;
    if (mBuffer == 0) {
        TriggerError(__FILE__, __LINE__, "UniformBuffer has not been properly created, or was somehow lost.");
    }
    if (mCount >= kMaximumElements) {
        TriggerError(__FILE__, __LINE__, "The UniformBuffer is filled and cannot accept more data.");
        return false;
    }
    mData[mCount] = matrix;
    ++mCount;
    // Returns false once this push fills the last slot, which tells the caller to bind before
    // pushing more.
    return mCount < kMaximumElements;
}

void UniformBuffer::Bind(Graphics::ShaderHandle shader, const std::string& blockName)
{
    if (mBuffer == 0 || !CanUseBuffers()) {
        return;
    }
    const GLuint program = Graphics::theShaderManager.GetShaderProgram(shader);
    const GLuint blockIndex = program == 0 ? GL_INVALID_INDEX : glGetUniformBlockIndex(program, blockName.c_str());
    if (blockIndex != GL_INVALID_INDEX) {
        // The block is bound to binding point 0 only when the program has it; the buffer is bound
        // below either way.
        glUniformBlockBinding(program, blockIndex, 0);
    }
    // glBindBufferBase also sets the generic GL_UNIFORM_BUFFER binding, which glMapBufferRange
    // then maps.
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, mBuffer);
    const uint64 bufferBytes = mCapacity * mElementSize;
    void* mapped = glMapBufferRange(GL_UNIFORM_BUFFER, 0, static_cast<GLsizeiptr>(bufferBytes),
        GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    if (mapped == nullptr) {
        return;
    }
    // Bounded by the buffer object and by the staging array alike.
    const uint64 bytes = std::min({mCount * mElementSize, bufferBytes, static_cast<uint64>(sizeof(mData))});
    std::memcpy(mapped, mData.data(), bytes);
    glUnmapBuffer(GL_UNIFORM_BUFFER);
}

void UniformBuffer::Unbind()
{
    if (CanUseBuffers()) {
        glBindBufferBase(GL_UNIFORM_BUFFER, 0, 0);
    }
}

} // namespace Kelvane::kelImplementation
