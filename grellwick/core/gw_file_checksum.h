#pragma once
// CRC-32 of a file's bytes, as stored by the track library for each bundle
// resource.

#include "grellwick/core/gw_defines.h"

#include <string>

namespace Grellwick::Core {

// The standard CRC-32 (reflected polynomial 0xEDB88320, register inverted
// before and after, as zlib computes it) of the file's bytes, continued from
// initialCrc. A file that cannot be opened, or an empty one, gives initialCrc
// unchanged. Never reports.
uint32 ComputeFileCrc32(const std::string& path, uint32 initialCrc);

} // namespace Grellwick::Core
