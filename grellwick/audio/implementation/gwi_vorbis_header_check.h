#pragma once
// Checks the comment and setup headers of an Ogg Vorbis file before
// stb_vorbis reads them. stb_vorbis trusts the vendor and comment lengths of
// the comment header: a length of 2^31 or more, or one read past the end of
// the packet (which it reads as all ones), overflows its size arithmetic and
// it writes outside its memory. Every length must fit in the bytes that
// follow it in the packet. In the setup header, a codebook whose lookup
// values it counts with (r + 1)^dimensions beyond int turns that into an int,
// which is undefined.

#include "grellwick/core/gw_defines.h"

#include <istream>

namespace Grellwick::gwImplementation {

// The stream is read from its start. False when the comment header (the
// second packet) is cut short, larger than maximumBytes or holds a length or
// count beyond its own bytes, or when the setup header (the third) is larger
// than maximumBytes or holds such a codebook. True when they are sound or
// are not headers at all (the decoder refuses those itself).
bool AreVorbisHeadersSound(std::istream& input, size_t maximumBytes);

} // namespace Grellwick::gwImplementation
