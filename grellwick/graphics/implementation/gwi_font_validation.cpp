#include "grellwick/graphics/implementation/gwi_font_validation.h"

#include "grellwick/core/gw_defines.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <cstring>
#include <vector>

namespace Grellwick::gwImplementation {

namespace {

// Composite glyphs nest a few levels in real fonts; deeper nesting only
// serves to exhaust the stack of the recursive outline reader.
constexpr int kMaximumCompositeDepth = 8;
// Points of one glyph with its components expanded: real glyphs have a few
// hundred, while components that each repeat a large glyph can otherwise
// ask for billions.
constexpr uint64 kMaximumExpandedPoints = 1u << 20;

// A range of the font's bytes; every read is checked against it.
struct Span {
    const unsigned char* data = nullptr;
    uint64 size = 0;

    bool Has(uint64 offset, uint64 count) const { return offset <= size && count <= size - offset; }
    uint16 U16(uint64 offset) const { return static_cast<uint16>((data[offset] << 8) | data[offset + 1]); }
    int16 S16(uint64 offset) const { return static_cast<int16>(U16(offset)); }
    uint32 U32(uint64 offset) const { return (static_cast<uint32>(U16(offset)) << 16) | U16(offset + 2); }
    Span Sub(uint64 offset, uint64 count) const { return {data + offset, count}; }
};

// The bounds of a glyph's outline coordinates, control points included.
// Every outline the reader makes also holds the origin: it is the control
// point it stores with straight segments.
struct Box {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;

    void Add(double x, double y)
    {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
};

// Whether the reader's conversion of a transformed coordinate to its 16-bit
// storage is defined.
bool FitsCoordinate(double value) { return value >= -32768.0 && value <= 32767.0; }

struct Tables {
    Span cmap, head, hhea, hmtx, loca, glyf, maxp, kern, gpos;
    bool hasKern = false;
    bool hasGpos = false;
};

enum class TableState { Missing, OutOfBounds, Found };

// The first directory entry of the tag, as the font reader takes it.
TableState FindTable(const Span& font, const char* tag, Span& table)
{
    const uint16 tableCount = font.U16(4);
    for (uint32 index = 0; index < tableCount; ++index) {
        const uint64 entry = 12 + 16ull * index;
        if (std::memcmp(font.data + entry, tag, 4) == 0) {
            const uint32 offset = font.U32(entry + 8);
            const uint32 length = font.U32(entry + 12);
            if (!font.Has(offset, length)) {
                return TableState::OutOfBounds;
            }
            table = font.Sub(offset, length);
            return TableState::Found;
        }
    }
    return TableState::Missing;
}

bool ReadDirectory(const Span& font, Tables& tables)
{
    if (!font.Has(0, 12)) {
        return false;
    }
    // Plain TrueType outlines only: no collections, no CFF outlines.
    const uint32 version = font.U32(0);
    if (version != 0x00010000 && std::memcmp(font.data, "true", 4) != 0) {
        return false;
    }
    if (!font.Has(12, 16ull * font.U16(4))) {
        return false;
    }
    const TableState kern = FindTable(font, "kern", tables.kern);
    if (kern == TableState::OutOfBounds) {
        return false;
    }
    tables.hasKern = kern == TableState::Found;
    const TableState gpos = FindTable(font, "GPOS", tables.gpos);
    if (gpos == TableState::OutOfBounds) {
        return false;
    }
    tables.hasGpos = gpos == TableState::Found;
    for (const auto& [tag, table] : {std::pair<const char*, Span*>{"cmap", &tables.cmap}, {"head", &tables.head},
                                     {"hhea", &tables.hhea}, {"hmtx", &tables.hmtx}, {"loca", &tables.loca},
                                     {"glyf", &tables.glyf}, {"maxp", &tables.maxp}}) {
        if (FindTable(font, tag, *table) != TableState::Found) {
            return false;
        }
    }
    return true;
}

// Where the reader finds glyph g: [start, end) of the glyf table.
struct GlyphRange {
    uint64 start;
    uint64 end;
};

bool ReadGlyphRanges(const Tables& tables, uint16 glyphCount, std::vector<GlyphRange>& ranges)
{
    const bool longOffsets = tables.head.U16(50) == 1;
    const uint64 entrySize = longOffsets ? 4 : 2;
    if (!tables.loca.Has(0, (glyphCount + 1ull) * entrySize)) {
        return false;
    }
    auto offset = [&](uint64 glyph) -> uint64 {
        return longOffsets ? tables.loca.U32(glyph * 4) : tables.loca.U16(glyph * 2) * 2ull;
    };
    ranges.resize(glyphCount);
    for (uint16 glyph = 0; glyph < glyphCount; ++glyph) {
        ranges[glyph] = {offset(glyph), offset(glyph + 1ull)};
        if (ranges[glyph].start > ranges[glyph].end || ranges[glyph].end > tables.glyf.size) {
            return false;
        }
    }
    return true;
}

// Walks the contours as stb_truetype does: a contour that starts at an
// off-curve point is closed through the point after it, and the point after
// the glyph's last one does not exist. A contour end that does not move
// forward ends the walk, as it ends stb_truetype's.
bool StartsAContourOffCurveAtTheEnd(const Span& glyph, uint16 contourCount, const std::vector<uint8>& flags)
{
    const uint64 endPoints = 10;
    uint64 nextStart = 0;
    uint64 contour = 0;
    for (uint64 point = 0; point < flags.size(); ++point) {
        if (point != nextStart || contour >= contourCount) {
            continue;
        }
        if ((flags[point] & 1) == 0) {
            if (point + 1 == flags.size()) {
                return true;
            }
            // An on-curve point after it starts the contour instead.
            if ((flags[point + 1] & 1) != 0) {
                ++point;
            }
        }
        nextStart = 1ull + glyph.U16(endPoints + 2ull * contour++);
    }
    return false;
}

// Reads one axis of a simple glyph's delta-coded coordinates as the outline
// reader does (each point kept as a 16-bit value) into [minimum, maximum].
// shortFlag marks a one-byte delta whose sign sameFlag gives; without it,
// sameFlag repeats the last value and otherwise two bytes follow.
void AddCoordinates(const Span& glyph, uint64& cursor, const std::vector<uint8>& flags, uint8 shortFlag,
                    uint8 sameFlag, double& minimum, double& maximum)
{
    int32 value = 0;
    for (const uint8 flag : flags) {
        if ((flag & shortFlag) != 0) {
            const int32 delta = glyph.data[cursor++];
            value += (flag & sameFlag) != 0 ? delta : -delta;
        } else if ((flag & sameFlag) == 0) {
            value += glyph.S16(cursor);
            cursor += 2;
        }
        value = static_cast<int16>(value);
        minimum = std::min(minimum, static_cast<double>(value));
        maximum = std::max(maximum, static_cast<double>(value));
    }
}

// The points of a simple glyph and the box of their coordinates, or false
// when its outline runs past its bytes or would be read past its points.
bool CheckSimpleGlyph(const Span& glyph, uint16 contourCount, uint64& pointCount, Box& box)
{
    const uint64 endPoints = 10;
    if (!glyph.Has(endPoints, 2ull * contourCount + 2)) {
        return false;
    }
    pointCount = 1ull + glyph.U16(endPoints + 2ull * (contourCount - 1));
    const uint64 instructionLength = glyph.U16(endPoints + 2ull * contourCount);
    uint64 cursor = endPoints + 2ull * contourCount + 2 + instructionLength;
    std::vector<uint8> flags;
    flags.reserve(pointCount);
    while (flags.size() < pointCount) {
        if (!glyph.Has(cursor, 1)) {
            return false;
        }
        const uint8 flag = glyph.data[cursor++];
        uint64 repeats = 1;
        if ((flag & 8) != 0) {
            if (!glyph.Has(cursor, 1)) {
                return false;
            }
            repeats += glyph.data[cursor++];
        }
        for (uint64 count = 0; count < repeats && flags.size() < pointCount; ++count) {
            flags.push_back(flag);
        }
    }
    if (StartsAContourOffCurveAtTheEnd(glyph, contourCount, flags)) {
        return false;
    }
    uint64 coordinateBytes = 0;
    for (const uint8 flag : flags) {
        coordinateBytes += (flag & 2) != 0 ? 1 : ((flag & 16) != 0 ? 0 : 2);
        coordinateBytes += (flag & 4) != 0 ? 1 : ((flag & 32) != 0 ? 0 : 2);
    }
    pointCount += 2ull * contourCount;
    if (!glyph.Has(cursor, coordinateBytes)) {
        return false;
    }
    AddCoordinates(glyph, cursor, flags, 2, 16, box.minX, box.maxX);
    AddCoordinates(glyph, cursor, flags, 4, 32, box.minY, box.maxY);
    return true;
}

// A component of a composite glyph: the glyph it places and the transform
// the outline reader applies to its points, x' = xScale * (a x + c y + e),
// y' = yScale * (b x + d y + f), with the reader's single-precision values.
struct Component {
    uint16 glyph = 0;
    float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    float xScale = 1, yScale = 1;
};

float F2Dot14(const Span& glyph, uint64 offset) { return static_cast<float>(glyph.S16(offset)) / 16384.0f; }

// The transform part of a component record that starts at cursor; the record
// is known to lie inside the glyph's bytes.
Component ReadComponent(const Span& glyph, uint64 cursor)
{
    Component component;
    const uint16 flags = glyph.U16(cursor);
    component.glyph = glyph.U16(cursor + 2);
    cursor += 4;
    if ((flags & 1) != 0) {
        component.e = glyph.S16(cursor);
        component.f = glyph.S16(cursor + 2);
        cursor += 4;
    } else {
        component.e = static_cast<int8>(glyph.data[cursor]);
        component.f = static_cast<int8>(glyph.data[cursor + 1]);
        cursor += 2;
    }
    if ((flags & 8) != 0) {
        component.a = component.d = F2Dot14(glyph, cursor);
    } else if ((flags & 0x40) != 0) {
        component.a = F2Dot14(glyph, cursor);
        component.d = F2Dot14(glyph, cursor + 2);
    } else if ((flags & 0x80) != 0) {
        component.a = F2Dot14(glyph, cursor);
        component.b = F2Dot14(glyph, cursor + 2);
        component.c = F2Dot14(glyph, cursor + 4);
        component.d = F2Dot14(glyph, cursor + 6);
    }
    component.xScale = std::sqrt(component.a * component.a + component.b * component.b);
    component.yScale = std::sqrt(component.c * component.c + component.d * component.d);
    return component;
}

// The components of a composite glyph, or false when a record runs past
// its bytes.
bool ReadComponents(const Span& glyph, std::vector<Component>& components)
{
    uint64 cursor = 10;
    uint16 flags = 0;
    do {
        if (!glyph.Has(cursor, 4)) {
            return false;
        }
        flags = glyph.U16(cursor);
        // Components placed by matching points are not read by the outline
        // reader.
        if ((flags & 2) == 0) {
            return false;
        }
        const uint64 start = cursor;
        cursor += 4 + ((flags & 1) != 0 ? 4 : 2);
        cursor += (flags & 8) != 0 ? 2 : ((flags & 0x40) != 0 ? 4 : ((flags & 0x80) != 0 ? 8 : 0));
        if (cursor > glyph.size) {
            return false;
        }
        components.push_back(ReadComponent(glyph, start));
    } while ((flags & 0x20) != 0);
    return true;
}

// The component's box after its transform, or false when a transformed
// point would not fit the 16-bit coordinates the reader stores it in. The
// transform is affine, so the box's corners bound every transformed point.
bool TransformBox(const Component& component, const Box& box, Box& transformed)
{
    for (const double x : {box.minX, box.maxX}) {
        for (const double y : {box.minY, box.maxY}) {
            const double newX = component.xScale * (component.a * x + component.c * y + component.e);
            const double newY = component.yScale * (component.b * x + component.d * y + component.f);
            if (!FitsCoordinate(newX) || !FitsCoordinate(newY)) {
                return false;
            }
            transformed.Add(newX, newY);
        }
    }
    return true;
}

class GlyphChecker {
public:
    GlyphChecker(const Tables& tables, const std::vector<GlyphRange>& ranges)
        : mTables(tables), mRanges(ranges), mPoints(ranges.size(), kUnchecked), mHeights(ranges.size(), 0),
          mBoxes(ranges.size())
    {
    }

    bool CheckAll()
    {
        for (uint16 glyph = 0; glyph < mRanges.size(); ++glyph) {
            if (!Check(glyph, 0)) {
                return false;
            }
        }
        return true;
    }

private:
    static constexpr uint64 kUnchecked = ~0ull;
    static constexpr uint64 kInProgress = ~0ull - 1;

    // Points of the glyph with its components expanded, and its height: the
    // levels of components below it. A glyph the reader skips (index out of
    // range, no bytes) has neither. The descent itself stops at the depth
    // bound, so a long chain cannot exhaust this reader's stack either.
    bool Check(uint64 glyph, int depth)
    {
        if (glyph >= mRanges.size()) {
            return true;
        }
        if (mPoints[glyph] == kInProgress || depth > kMaximumCompositeDepth) {
            return false;
        }
        if (mPoints[glyph] != kUnchecked) {
            return true;
        }
        mPoints[glyph] = kInProgress;
        uint64 points = 0;
        const GlyphRange range = mRanges[glyph];
        if (range.end > range.start) {
            const Span bytes = mTables.glyf.Sub(range.start, range.end - range.start);
            if (!bytes.Has(0, 10)) {
                return false;
            }
            const int16 contours = bytes.S16(0);
            if (contours > 0 && !CheckSimpleGlyph(bytes, static_cast<uint16>(contours), points, mBoxes[glyph])) {
                return false;
            }
            if (contours < 0 && !CheckComposite(bytes, depth, points, mHeights[glyph], mBoxes[glyph])) {
                return false;
            }
        }
        mPoints[glyph] = points;
        return points <= kMaximumExpandedPoints;
    }

    bool CheckComposite(const Span& bytes, int depth, uint64& points, int& height, Box& box)
    {
        std::vector<Component> components;
        if (!ReadComponents(bytes, components)) {
            return false;
        }
        for (const Component& component : components) {
            if (!Check(component.glyph, depth + 1)) {
                return false;
            }
            if (component.glyph < mPoints.size()) {
                points += mPoints[component.glyph];
                height = std::max(height, mHeights[component.glyph] + 1);
                if (!TransformBox(component, mBoxes[component.glyph], box)) {
                    return false;
                }
            }
            if (points > kMaximumExpandedPoints || height > kMaximumCompositeDepth) {
                return false;
            }
        }
        return true;
    }

    const Tables& mTables;
    const std::vector<GlyphRange>& mRanges;
    std::vector<uint64> mPoints;
    std::vector<int> mHeights;
    std::vector<Box> mBoxes;
};

// The character-map subtable the reader selects: the last Unicode one.
bool CheckCharacterMap(const Span& cmap)
{
    if (!cmap.Has(0, 4) || !cmap.Has(4, 8ull * cmap.U16(2))) {
        return false;
    }
    uint64 selected = 0;
    for (uint32 index = 0; index < cmap.U16(2); ++index) {
        const uint64 record = 4 + 8ull * index;
        const uint16 platform = cmap.U16(record);
        const uint16 encoding = cmap.U16(record + 2);
        if ((platform == 3 && (encoding == 1 || encoding == 10)) || platform == 0) {
            selected = cmap.U32(record + 4);
        }
    }
    if (selected == 0 || !cmap.Has(selected, 16)) {
        return false;
    }
    const Span table = cmap.Sub(selected, cmap.size - selected);
    switch (table.U16(0)) {
    case 0: return table.Has(0, std::max<uint64>(6, table.U16(2)));
    case 6: return table.Has(10, 2ull * table.U16(8));
    case 12:
    case 13: return table.Has(16, 12ull * table.U32(12));
    case 4: break;
    default: return false;
    }
    const uint64 segments = table.U16(6) / 2;
    if (segments == 0 || !table.Has(14, segments * 8 + 2)) {
        return false;
    }
    // The binary search trusts these three; only their standard values keep
    // it inside the segment arrays.
    uint64 searchRange = 1;
    uint16 entrySelector = 0;
    while (searchRange * 2 <= segments) {
        searchRange *= 2;
        ++entrySelector;
    }
    if (table.U16(8) != searchRange * 2 || table.U16(10) != entrySelector || table.U16(12) != (segments - searchRange) * 2) {
        return false;
    }
    for (uint64 segment = 0; segment < segments; ++segment) {
        const uint16 last = table.U16(14 + 2 * segment);
        const uint16 first = table.U16(16 + segments * 2 + 2 * segment);
        const uint64 rangeOffsetAt = 16 + segments * 6 + 2 * segment;
        const uint16 rangeOffset = table.U16(rangeOffsetAt);
        if (rangeOffset != 0 && last >= first && !table.Has(rangeOffsetAt + rangeOffset + 2ull * (last - first), 2)) {
            return false;
        }
    }
    return true;
}

bool CheckKerning(const Tables& tables)
{
    if (!tables.hasKern) {
        return true;
    }
    const Span& kern = tables.kern;
    if (!kern.Has(0, 4)) {
        return false;
    }
    if (kern.U16(2) < 1) {
        return true;
    }
    if (!kern.Has(0, 18)) {
        return false;
    }
    return kern.U16(8) != 1 || kern.Has(18, 6ull * kern.U16(10));
}

// The pair-adjustment lookups are searched for every pair of glyphs drawn,
// so their number is bounded as well as their bytes.
constexpr uint32 kMaximumPairSubtables = 4096;

// The largest index a coverage table can answer, or false when it runs past
// the table. Formats the reader skips answer nothing.
bool CheckCoverage(const Span& table, uint64 offset, int64& largestIndex)
{
    largestIndex = -1;
    if (!table.Has(offset, 4)) {
        return false;
    }
    const uint16 count = table.U16(offset + 2);
    switch (table.U16(offset)) {
    case 1:
        largestIndex = static_cast<int64>(count) - 1;
        return table.Has(offset + 4, 2ull * count);
    case 2:
        if (!table.Has(offset + 4, 6ull * count)) {
            return false;
        }
        for (uint64 range = 0; range < count; ++range) {
            const uint64 record = offset + 4 + 6 * range;
            const int64 first = table.U16(record);
            const int64 last = table.U16(record + 2);
            largestIndex = std::max(largestIndex, table.U16(record + 4) + std::max<int64>(0, last - first));
        }
        return true;
    default: return true;
    }
}

bool CheckClassDefinition(const Span& table, uint64 offset)
{
    if (!table.Has(offset, 2)) {
        return false;
    }
    switch (table.U16(offset)) {
    case 1: return table.Has(offset, 6) && table.Has(offset + 6, 2ull * table.U16(offset + 4));
    case 2: return table.Has(offset, 4) && table.Has(offset + 4, 6ull * table.U16(offset + 2));
    default: return true;
    }
}

// One pair-adjustment subtable, read as the kerning lookup reads it.
bool CheckPairSubtable(const Span& gpos, uint64 subtable)
{
    int64 largestIndex = -1;
    if (!gpos.Has(subtable, 8) || !CheckCoverage(gpos, subtable + gpos.U16(subtable + 2), largestIndex)) {
        return false;
    }
    if (largestIndex < 0 || gpos.U16(subtable + 4) != 4 || gpos.U16(subtable + 6) != 0) {
        return true;
    }
    if (gpos.U16(subtable) == 1) {
        // The pair-set offset is read before its index is checked.
        if (!gpos.Has(subtable + 10, 2ull * (largestIndex + 1))) {
            return false;
        }
        const int64 pairSets = std::min<int64>(gpos.U16(subtable + 8), largestIndex + 1);
        for (int64 index = 0; index < pairSets; ++index) {
            const uint64 pairs = subtable + gpos.U16(subtable + 10 + 2 * index);
            if (!gpos.Has(pairs, 2) || !gpos.Has(pairs + 2, 4ull * gpos.U16(pairs))) {
                return false;
            }
        }
        return true;
    }
    if (gpos.U16(subtable) == 2) {
        return gpos.Has(subtable, 16) && CheckClassDefinition(gpos, subtable + gpos.U16(subtable + 8)) &&
               CheckClassDefinition(gpos, subtable + gpos.U16(subtable + 10)) &&
               gpos.Has(subtable + 16, 2ull * gpos.U16(subtable + 12) * gpos.U16(subtable + 14));
    }
    return true;
}

bool CheckPositioning(const Tables& tables)
{
    if (!tables.hasGpos) {
        return true;
    }
    const Span& gpos = tables.gpos;
    if (!gpos.Has(0, 4)) {
        return false;
    }
    if (gpos.U16(0) != 1 || gpos.U16(2) != 0) {
        return true;
    }
    if (!gpos.Has(0, 10)) {
        return false;
    }
    const uint64 lookupList = gpos.U16(8);
    if (!gpos.Has(lookupList, 2) || !gpos.Has(lookupList + 2, 2ull * gpos.U16(lookupList))) {
        return false;
    }
    uint32 pairSubtables = 0;
    for (uint64 lookup = 0; lookup < gpos.U16(lookupList); ++lookup) {
        const uint64 table = lookupList + gpos.U16(lookupList + 2 + 2 * lookup);
        if (!gpos.Has(table, 6)) {
            return false;
        }
        if (gpos.U16(table) != 2) {
            continue;
        }
        const uint16 subtableCount = gpos.U16(table + 4);
        pairSubtables += subtableCount;
        if (pairSubtables > kMaximumPairSubtables || !gpos.Has(table + 6, 2ull * subtableCount)) {
            return false;
        }
        for (uint64 subtable = 0; subtable < subtableCount; ++subtable) {
            if (!CheckPairSubtable(gpos, table + gpos.U16(table + 6 + 2 * subtable))) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

bool IsFontStructureSound(const unsigned char* data, size_t size)
{
    if (data == nullptr) {
        return false;
    }
    const Span font{data, size};
    Tables tables;
    if (!ReadDirectory(font, tables)) {
        return false;
    }
    if (!tables.head.Has(0, 54) || tables.head.U16(18) == 0 || tables.head.U16(50) > 1) {
        return false;
    }
    if (!tables.maxp.Has(0, 6) || !tables.hhea.Has(0, 36)) {
        return false;
    }
    const uint16 glyphCount = tables.maxp.U16(4);
    const uint16 longMetrics = tables.hhea.U16(34);
    if (glyphCount == 0 || longMetrics == 0) {
        return false;
    }
    const uint64 shortMetrics = glyphCount > longMetrics ? glyphCount - longMetrics : 0;
    if (!tables.hmtx.Has(0, 4ull * longMetrics + 2 * shortMetrics)) {
        return false;
    }
    std::vector<GlyphRange> ranges;
    if (!ReadGlyphRanges(tables, glyphCount, ranges)) {
        return false;
    }
    return CheckCharacterMap(tables.cmap) && CheckKerning(tables) && CheckPositioning(tables) &&
           GlyphChecker(tables, ranges).CheckAll();
}

} // namespace Grellwick::gwImplementation
