/*
 * Does the GL work behind InstanceBuffer and the two uniform-block helpers. Create allocates an
 * empty dynamic uniform buffer of mBytes. Bind attaches the buffer to the GL_UNIFORM_BUFFER target
 * and to binding point 0. Map and Unmap act on whatever buffer that target holds, so Bind must
 * come before Stream.
 */
#include "kel/graphics/implementation/kely_instance_buffer.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/graphics/gw_renderer.h"

#include <GL/glew.h>

namespace Kelvane::kelImplementation {

namespace {

bool IsContextAvailable() { return Grellwick::gwImplementation::Renderer::IsContextAvailable(); }

} // namespace

void BindUniformBlock(uint32 program, const char* blockName, uint32 buffer)
{
    // Program 0 skips the block lookup; the buffer is still bound below.
    const GLuint blockIndex = program == 0 ? GL_INVALID_INDEX : glGetUniformBlockIndex(program, blockName);
    if (blockIndex != GL_INVALID_INDEX) {
        glUniformBlockBinding(program, blockIndex, 0);
    }
    glBindBuffer(GL_UNIFORM_BUFFER, buffer);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, buffer);
}

void UnbindUniformBlock()
{
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, 0);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
}

void InstanceBuffer::Create()
{
    using Grellwick::Core::Error::TriggerError;
    if (!IsContextAvailable()) {
        TriggerError(__FILE__, __LINE__, "kelError: Expected a graphics context before creating an instance buffer.");
        return;
    }
    // Drops any buffer left by an earlier Create, so calling it twice keeps only one.
    Destroy();
    GLint maximumBlockBytes = 0;
    glGetIntegerv(GL_MAX_UNIFORM_BLOCK_SIZE, &maximumBlockBytes);
    // This is only reported: the buffer is still made at the requested size.
    if (maximumBlockBytes < static_cast<GLint>(mBytes)) {
        TriggerError(__FILE__, __LINE__, "kelError: This GPU does not have a large enough block size available.");
    }
    glGenBuffers(1, &mBuffer);
    glBindBuffer(GL_UNIFORM_BUFFER, mBuffer);
    glBufferData(GL_UNIFORM_BUFFER, mBytes, nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
}

void InstanceBuffer::Destroy()
{
    // Without a context the name is forgotten rather than deleted.
    if (mBuffer != 0 && IsContextAvailable()) {
        glDeleteBuffers(1, &mBuffer);
    }
    mBuffer = 0;
}

void* InstanceBuffer::Map() const
{
    // The map is write-only, and invalidation throws away the previous records, so each map must
    // write every record its draw reads.
    return glMapBufferRange(GL_UNIFORM_BUFFER, 0, mBytes, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
}

void InstanceBuffer::Unmap() const { glUnmapBuffer(GL_UNIFORM_BUFFER); }

} // namespace Kelvane::kelImplementation
