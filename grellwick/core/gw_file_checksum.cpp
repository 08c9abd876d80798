/*
 * Computes a file's CRC-32 from a 256-entry table built at compile time. The file is read in 64
 * KiB chunks, and each byte updates the register through one table lookup.
 */
#include "grellwick/core/gw_file_checksum.h"

#include <array>
#include <cstdio>

namespace Grellwick::Core {

namespace {

constexpr uint32 kReflectedPolynomial = 0xEDB88320;
constexpr size_t kReadChunkBytes = 64 * 1024;

// Each entry is the register after one byte value is shifted through eight bit steps of the
// polynomial.
constexpr std::array<uint32, 256> MakeCrcTable()
{
    std::array<uint32, 256> table{};
    for (uint32 index = 0; index < 256; ++index) {
        uint32 value = index;
        for (int bit = 0; bit < 8; ++bit) {
            value = (value & 1) != 0 ? (value >> 1) ^ kReflectedPolynomial : value >> 1;
        }
        table[index] = value;
    }
    return table;
}

constexpr std::array<uint32, 256> kCrcTable = MakeCrcTable();

} // namespace

uint32 ComputeFileCrc32(const std::string& path, uint32 initialCrc)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return initialCrc;
    }
    // Inverting on entry undoes the final inversion of an earlier result, so passing that result
    // continues the sum. An initialCrc of 0 starts the register at 0xFFFFFFFF.
    uint32 crc = ~initialCrc;
    std::array<unsigned char, kReadChunkBytes> buffer;
    size_t count = 0;
    // A read error ends the loop just as end of file does, and the bytes read so far are still
    // counted.
    while ((count = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) {
        for (size_t index = 0; index < count; ++index) {
            crc = (crc >> 8) ^ kCrcTable[(crc ^ buffer[index]) & 0xFF];
        }
    }
    std::fclose(file);
    return ~crc;
}

} // namespace Grellwick::Core
