#pragma once
// Minimal TrueType fonts built byte by byte: a square glyph, composite
// glyphs and a builder that lays out the tables a font needs, with a hook
// that damages them before they are joined.

#include "grellwick/core/gw_defines.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace FontBytes {

using Bytes = std::vector<unsigned char>;

inline void Put16(Bytes& bytes, uint32 value)
{
    bytes.push_back(static_cast<unsigned char>(value >> 8));
    bytes.push_back(static_cast<unsigned char>(value));
}

inline void Put32(Bytes& bytes, uint32 value)
{
    Put16(bytes, value >> 16);
    Put16(bytes, value & 0xFFFF);
}

inline void Set16(Bytes& bytes, size_t offset, uint32 value)
{
    bytes[offset] = static_cast<unsigned char>(value >> 8);
    bytes[offset + 1] = static_cast<unsigned char>(value);
}

// A square of four on-curve points.
inline Bytes SquareGlyph()
{
    Bytes glyph;
    for (uint32 value : {1u, 0u, 0u, 500u, 500u, 3u, 0u}) {  // contours, box, end point, no instructions
        Put16(glyph, value);
    }
    glyph.insert(glyph.end(), 4, 0x01);  // on curve, coordinates as 16-bit deltas
    for (uint32 x : {0u, 500u, 0u, 0xFFFFu - 499u}) {
        Put16(glyph, x);
    }
    for (uint32 y : {0u, 0u, 500u, 0u}) {
        Put16(glyph, y);
    }
    return glyph;
}

// A glyph made of components placed by x and y offsets.
inline Bytes CompositeGlyph(const std::vector<uint32>& components, uint32 placementFlag = 0x0002, int16 offset = 10)
{
    Bytes glyph;
    for (uint32 value : {0xFFFFu, 0u, 0u, 500u, 500u}) {
        Put16(glyph, value);
    }
    for (size_t index = 0; index < components.size(); ++index) {
        const uint32 more = index + 1 < components.size() ? 0x0020 : 0;
        Put16(glyph, 0x0001 | placementFlag | more);  // 16-bit arguments
        Put16(glyph, components[index]);
        Put16(glyph, static_cast<uint16>(offset));
        Put16(glyph, static_cast<uint16>(offset));
    }
    return glyph;
}

// A minimal TrueType font whose character map sends 'A' to glyph 1.
struct FontBuilder {
    std::vector<Bytes> glyphs{Bytes{}, SquareGlyph()};
    uint32 glyphForA = 1;
    uint32 longMetrics = 0;  // 0: one per glyph
    std::map<std::string, Bytes> extraTables;
    std::function<void(std::map<std::string, Bytes>&)> damage;

    Bytes Build() const
    {
        const uint32 glyphCount = static_cast<uint32>(glyphs.size());
        std::map<std::string, Bytes> tables = extraTables;
        Bytes& head = tables["head"];
        head.assign(54, 0);
        Set16(head, 0, 1);
        Set16(head, 18, 1000);  // units per em
        Set16(head, 50, 1);     // long glyph offsets
        Bytes& hhea = tables["hhea"];
        hhea.assign(36, 0);
        Set16(hhea, 0, 1);
        Set16(hhea, 4, 800);
        Set16(hhea, 6, 0x10000 - 200);
        Set16(hhea, 34, longMetrics == 0 ? glyphCount : longMetrics);
        Bytes& maxp = tables["maxp"];
        Put32(maxp, 0x00005000);
        Put16(maxp, glyphCount);
        Bytes& hmtx = tables["hmtx"];
        for (uint32 glyph = 0; glyph < glyphCount; ++glyph) {
            Put16(hmtx, 600);
            Put16(hmtx, 0);
        }
        Bytes& glyf = tables["glyf"];
        Bytes& loca = tables["loca"];
        for (const Bytes& glyph : glyphs) {
            Put32(loca, static_cast<uint32>(glyf.size()));
            glyf.insert(glyf.end(), glyph.begin(), glyph.end());
        }
        Put32(loca, static_cast<uint32>(glyf.size()));
        Bytes& cmap = tables["cmap"];
        for (uint32 value : {0u, 1u, 3u, 1u}) {  // one Windows Unicode subtable
            Put16(cmap, value);
        }
        Put32(cmap, 12);
        for (uint32 value : std::initializer_list<uint32>{4, 32, 0, 4, 4, 1, 0, 'A', 0xFFFF, 0, 'A', 0xFFFF, (glyphForA - 'A') & 0xFFFF, 1, 0, 0}) {
            Put16(cmap, value);
        }
        if (damage) {
            damage(tables);
        }

        Bytes font;
        Put32(font, 0x00010000);
        Put16(font, static_cast<uint32>(tables.size()));
        font.resize(12, 0);
        uint32 offset = 12 + 16 * static_cast<uint32>(tables.size());
        for (const auto& [tag, table] : tables) {
            font.insert(font.end(), tag.begin(), tag.end());
            Put32(font, 0);
            Put32(font, offset);
            Put32(font, static_cast<uint32>(table.size()));
            offset += (static_cast<uint32>(table.size()) + 3) & ~3u;
        }
        for (const auto& [tag, table] : tables) {
            font.insert(font.end(), table.begin(), table.end());
            font.resize((font.size() + 3) & ~size_t{3}, 0);
        }
        return font;
    }
};

} // namespace FontBytes
