#pragma once
// The binary stream form of values and the strings and unsigned integers
// around them, as the track library stores them. No header and no checksum:
// every value starts with its type byte; numbers are little-endian; string
// lengths are unsigned LEB128 varints and each string is followed by a zero
// byte. Streams are opened in binary mode by the caller.
//
// Streams come from files other people make. A reader that meets a truncated
// stream, a count or length larger than the bytes left, nesting deeper than
// MaximumNestingDepth, a boolean byte other than 0 or 1 or an unknown type
// byte reports what was wrong, marks the stream failed and returns its empty
// value (0, "" or Nil). DynamicStructure::WriteBinary and ReadBinary are
// declared with the value.

#include "grellwick/core/gw_defines.h"
#include "grellwick/core/gw_dynamic_structure.h"

#include <istream>
#include <ostream>
#include <string>

namespace Grellwick::Core {

// Strings are cut to this many bytes when written; longer lengths are refused.
constexpr uint64 MaximumBinaryStringLength = 0x3FFFFFFF;

void WriteBinaryString(const std::string& text, std::ostream& output);
std::string ReadBinaryString(std::istream& input);
void ReadBinaryString(std::string& text, std::istream& input);

void WriteVarint(uint64 value, std::ostream& output);
// At most ten bytes; a longer varint is refused.
uint64 ReadVarint(std::istream& input);
// Reports a value above 32 bits as a casting error and keeps its low 32 bits.
uint32 ReadVarint32(std::istream& input);

} // namespace Grellwick::Core
