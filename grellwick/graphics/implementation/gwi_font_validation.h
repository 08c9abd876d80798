#pragma once
// Checks a TrueType font file before stb_truetype reads it. stb_truetype
// trusts every offset and count in the file, so every structure it will
// read (the table directory, the metrics and glyph tables, the character map,
// the kerning table and the pair-adjustment lookups of the glyph positioning
// table) is checked to lie inside the bytes, and composite glyphs are checked
// for cycles, depth, the number of points they expand to and for transforms
// that move a point outside the 16-bit coordinates the reader keeps.

#include <cstddef>

namespace Grellwick::gwImplementation {

// False when the font would make stb_truetype read outside the bytes, loop,
// overflow a coordinate, or use a form it does not read (collections, CFF
// outlines).
bool IsFontStructureSound(const unsigned char* data, size_t size);

} // namespace Grellwick::gwImplementation
