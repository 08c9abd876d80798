#pragma once
// One GL uniform buffer that carries the per-instance records of instanced
// draws (particles, billboards): records are written into the mapped buffer,
// its old contents dropped on every map, and each full buffer or the rest is
// drawn before the next is written. The buffer is bound at uniform-buffer
// binding point 0. Main thread only; the buffer lives with the graphics
// context.

#include "grellwick/core/gw_defines.h"

#include <algorithm>
#include <cstddef>

namespace Kelvane::kelImplementation {

// Binds the program's uniform block (when it has one) and the buffer to
// uniform-buffer binding point 0, where every instanced draw of the engine
// finds its records.
void BindUniformBlock(uint32 program, const char* blockName, uint32 buffer);
void UnbindUniformBlock();

class InstanceBuffer : public Grellwick::Core::Noncopyable {
public:
    static constexpr uint32 kRecordsPerDraw = 256;

    explicit InstanceBuffer(uint32 bytes) : mBytes(bytes) {}
    // Deletes the buffer while a context still exists.
    ~InstanceBuffer() { Destroy(); }

    // Makes the buffer; a GPU whose uniform blocks are smaller is reported
    // and the buffer made anyway. Without a context: reported, nothing made.
    void Create();
    void Destroy();
    bool Exists() const { return mBuffer != 0; }

    void Bind(uint32 program, const char* blockName) const { BindUniformBlock(program, blockName, mBuffer); }
    void Unbind() const { UnbindUniformBlock(); }

    // Calls writeRecord(index, record) for indices 0 .. count - 1, with the
    // record's bytes in the mapped buffer, and draw(records) after each full
    // buffer of kRecordsPerDraw and after the rest.
    template <typename WriteRecord, typename Draw>
    void Stream(size_t count, WriteRecord&& writeRecord, Draw&& draw) const
    {
        const size_t recordBytes = mBytes / kRecordsPerDraw;
        for (size_t first = 0; first < count; first += kRecordsPerDraw) {
            const size_t records = std::min<size_t>(kRecordsPerDraw, count - first);
            auto* mapped = static_cast<uint8*>(Map());
            if (mapped == nullptr) {
                return;
            }
            for (size_t index = 0; index < records; ++index) {
                writeRecord(first + index, mapped + index * recordBytes);
            }
            Unmap();
            draw(static_cast<int32>(records));
        }
    }

private:
    // Null when the buffer cannot be mapped.
    void* Map() const;
    void Unmap() const;

    uint32 mBytes;
    uint32 mBuffer = 0;
};

} // namespace Kelvane::kelImplementation
