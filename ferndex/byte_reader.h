#pragma once
// Bounded reading of the little-endian fields of track bundles held in memory.
// Track bundles are shared between players, so every byte is untrusted: each
// read first checks that its bytes are there, a count is checked against the
// bytes left before anything is sized by it, and the first read that would
// pass the end is reported (with what was being read, where, and how many
// bytes were left). After that report every further read fails quietly, so a
// caller can stop at its next check.

#include "grellwick/core/gw_defines.h"
#include "grellwick/core/gw_dynamic_structure.h"
#include "grellwick/core/gw_uuid.h"
#include "grellwick/math/gw_matrix.h"

#include <functional>
#include <istream>
#include <string>

namespace Ferndex::Implementation {

class ByteReader {
public:
    // sourceName names the bytes in reports, for example the file path.
    ByteReader(const uint8* data, size_t size, std::string sourceName);

    size_t GetPosition() const { return mPosition; }
    size_t GetRemaining() const { return mSize - mPosition; }
    const uint8* GetCursor() const { return mData + mPosition; }
    bool HasFailed() const { return mFailed; }

    // Every read names what it reads ("node name", "resource count", ...) for
    // the report made when the bytes are not there.
    bool ReadBytes(void* destination, size_t count, const char* what);
    bool ReadU8(uint8& value, const char* what);
    bool ReadU16(uint16& value, const char* what);
    bool ReadU32(uint32& value, const char* what);
    bool ReadI32(int32& value, const char* what);
    bool ReadF32(float& value, const char* what);
    // The framework's varint (at most ten bytes; wider than 32 bits is a
    // casting error report and keeps the low bits) and binary string (varint
    // length n, n characters when 1 <= n <= 0x3FFFFFFF, one skipped byte).
    bool ReadVarint32(uint32& value, const char* what);
    bool ReadString(std::string& value, const char* what);
    // 16 bytes: the first half, then the second, each a little-endian uint64.
    bool ReadKey(Grellwick::Core::Uuid& value, const char* what);

    // True when count records of at least minimumBytes each fit in the bytes
    // left; otherwise the count is reported as impossible and reading fails.
    bool CanHold(uint64 count, size_t minimumBytes, const char* what);

    // Runs one of the framework's stream readers on the bytes left and moves
    // past what it took. When it fails (it reports why) this reader fails too.
    bool ReadThroughStream(const char* what, const std::function<void(std::istream&)>& reading);

private:
    bool Require(size_t count, const char* what);

    const uint8* mData;
    size_t mSize;
    size_t mPosition = 0;
    bool mFailed = false;
    std::string mSourceName;
};

// 16 little-endian floats in storage order.
bool ReadMatrix(ByteReader& reader, Grellwick::Math::Matrix4& matrix, const char* what);
// The framework's binary form; its reader checks and reports the value's bytes.
bool ReadDynamicStructure(ByteReader& reader, Grellwick::Core::DynamicStructure& value, const char* what);

} // namespace Ferndex::Implementation
