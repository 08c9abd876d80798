#pragma once
// A CPU-side staging array of 4x4 matrices for one GL uniform buffer object:
// matrices are pushed one by one, then copied into the buffer and bound at
// uniform-buffer binding point 0 for the next draw. Animations publish their
// bone matrices through one. Main thread only.

#include "grellwick/core/gw_defines.h"
#include "grellwick/math/gw_matrix.h"
#include "kel/graphics/kel_shader_manager.h"

#include <array>
#include <string>

namespace Kelvane::kelImplementation {

class UniformBuffer : public Grellwick::Core::Noncopyable {
public:
    static constexpr uint64 kMaximumElements = 256;

    // The buffer object holds capacity x elementSize bytes.
    UniformBuffer(uint64 capacity, uint64 elementSize);
    ~UniformBuffer();

    // The GL buffer is made with a context and deleted before it goes.
    void CreateGraphicsContext();
    void DestroyGraphicsContext();

    // Stores the matrix as it is (row-major); a full buffer reports and keeps
    // what it has. Returns whether there is room for another.
    bool Push(const Grellwick::Math::Matrix4& matrix);
    void Clear() { mCount = 0; }
    // Binds the program's block to binding point 0 and this buffer there, and
    // fills the buffer with the pushed matrices, never more than it holds.
    void Bind(Graphics::ShaderHandle shader, const std::string& blockName);
    static void Unbind();

    uint64 GetCount() const { return mCount; }
    const Grellwick::Math::Matrix4& GetElement(uint64 index) const { return mData[index]; }
    uint32 GetBuffer() const { return mBuffer; }

private:
    uint64 mCapacity;
    uint64 mElementSize;
    uint32 mBuffer = 0;
    std::array<Grellwick::Math::Matrix4, kMaximumElements> mData{};
    uint64 mCount = 0;
};

} // namespace Kelvane::kelImplementation
