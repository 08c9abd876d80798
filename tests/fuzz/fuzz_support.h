#pragma once
// Helpers shared by the fuzz targets.

#include "grellwick/core/gw_dynamic_structure.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace VellmaraFuzz {

// The input as a byte string.
std::string Bytes(const uint8_t* data, size_t size);

// Replaces the file in the working folder with the input, for readers that
// take a path. Targets run in a folder of their own (scripts/run_fuzzer.sh).
void WriteInputFile(const std::string& path, const std::string& bytes);

// Aborts naming the property when a result the parser handed back breaks
// what its callers rely on: a wrong result is a finding like a crash.
void Require(bool holds, const char* property);

// Uses a value the way a loader does and checks that its binary stream form
// reads back as the same value: written, read and written again, both
// writings are the same bytes.
void RequireBinaryRoundTrip(const Grellwick::Core::DynamicStructure& value);

} // namespace VellmaraFuzz
