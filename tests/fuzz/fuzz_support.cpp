/*
 * Turns raw fuzz input into strings and files, and turns any broken property into an abort that
 * names it on stderr, so the fuzzer records a wrong result as a finding just as it records a
 * crash. RequireBinaryRoundTrip builds on Require: write, read back, write again, and compare the
 * two writings.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace VellmaraFuzz {

std::string Bytes(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

void WriteInputFile(const std::string& path, const std::string& bytes)
{
    // Truncating replaces the last input completely, so a shorter input leaves none of the earlier
    // bytes behind.
    std::ofstream output(path, std::ios::binary | std::ios::trunc);
    output.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Checked after the write, so both a failed open and a failed write end the run.
    if (!output) {
        std::fprintf(stderr, "Cannot write the input to \"%s\".\n", path.c_str());
        std::abort();
    }
}

void Require(bool holds, const char* property)
{
    if (!holds) {
        std::fprintf(stderr, "Broken property: %s\n", property);
        std::abort();
    }
}

void RequireBinaryRoundTrip(const Grellwick::Core::DynamicStructure& value)
{
    std::ostringstream first;
    value.WriteBinary(first);
    // The read works on a copy of the first writing, so the comparison below still has those
    // bytes.
    std::istringstream input(first.str());
    const Grellwick::Core::DynamicStructure again = Grellwick::Core::DynamicStructure::ReadBinary(input);
    Require(!input.fail(), "a written value reads back without a refusal");
    std::ostringstream second;
    again.WriteBinary(second);
    // The check compares bytes rather than values: a value that reads back differently also writes
    // differently.
    Require(first.str() == second.str(), "a value read back from its binary form writes the same bytes");
}

} // namespace VellmaraFuzz
