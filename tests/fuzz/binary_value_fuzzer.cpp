// The binary stream form of values, as the track library reads property
// values from bundles: values are read one after another until the stream
// ends or a value is refused; each value read is used and must come back
// unchanged through its own binary form.
#include "fuzz_support.h"

#include "grellwick/core/gw_binary_stream.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream input(VellmaraFuzz::Bytes(data, size));
    while (input.peek() != std::char_traits<char>::eof()) {
        const Grellwick::Core::DynamicStructure value = Grellwick::Core::DynamicStructure::ReadBinary(input);
        if (input.fail()) {
            break;
        }
        VellmaraFuzz::RequireBinaryRoundTrip(value);
    }
    return 0;
}
