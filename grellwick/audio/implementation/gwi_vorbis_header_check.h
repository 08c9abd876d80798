#pragma once
// Checks the comment header of an Ogg Vorbis file before stb_vorbis reads
// it. stb_vorbis trusts the vendor and comment lengths there: a length of
// 2^31 or more, or one read past the end of the packet (which it reads as
// all ones), overflows its size arithmetic and it writes outside its memory.
// Every length must fit in the bytes that follow it in the packet.

#include "grellwick/core/gw_defines.h"

#include <istream>

namespace Grellwick::gwImplementation {

// The stream is read from its start. False when the comment header, the
// second packet, is cut short, larger than maximumBytes, or holds a length
// or count beyond its own bytes; true when it is sound or is not a comment
// header at all (the decoder refuses that itself).
bool IsVorbisCommentHeaderSound(std::istream& input, size_t maximumBytes);

} // namespace Grellwick::gwImplementation
