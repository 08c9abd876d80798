// JSON text read into the dynamic value, as replies from peers and services
// are read (data files go through the same parser), then used: its text form
// is written and the value goes through its binary form and back.
#include "fuzz_support.h"

#include "grellwick/core/gw_json_file.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Grellwick::Core::DynamicStructure value = Grellwick::Core::ParseJsonText(VellmaraFuzz::Bytes(data, size));
    std::ostringstream text;
    text << value;
    VellmaraFuzz::RequireBinaryRoundTrip(value);
    return 0;
}
