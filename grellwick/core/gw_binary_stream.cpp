/*
 * Writes DynamicStructure values, varints and strings in a little-endian binary form and reads
 * them back. Each value is a type byte followed by its payload; arrays and structures carry a
 * 32-bit count and then their elements, or their members as a name string followed by a value.
 * Each public read builds its own BinaryValueReader. The reader's first problem is reported, sets
 * failbit on the stream and makes every later read in that call return an empty value. Reads check
 * claimed counts against the bytes left and limit nesting depth.
 */
#include "grellwick/core/gw_binary_stream.h"

#include "grellwick/core/gw_error.h"

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <limits>

// Numbers are written as their bytes in memory, which the format defines as
// little-endian.
static_assert(std::endian::native == std::endian::little, "the binary stream form is little-endian");

namespace Grellwick::gwImplementation {

using Core::DynamicStructure;

// Reads what one public call asks for. The first problem is reported, marks
// the stream failed and stops every later read, so a broken file gives one
// report and the caller an empty value.
class BinaryValueReader {
public:
    explicit BinaryValueReader(std::istream& input) : mInput(input) {}

    bool Failed() const { return mFailed; }

    // Seven bits per byte, lowest group first; a set high bit means another byte follows. For
    // example, 0xAC 0x02 gives 0x2C | (0x02 << 7) = 300. Ten bytes give 70 bits, enough for any
    // uint64.
    uint64 ReadVarint()
    {
        constexpr int kMaximumVarintBytes = 10;
        uint64 value = 0;
        for (int index = 0; index < kMaximumVarintBytes; ++index) {
            uint8 byte = 0;
            if (!ReadBytes(&byte, 1, "a varint")) {
                return 0;
            }
            value |= static_cast<uint64>(byte & 0x7F) << (7 * index);
            if ((byte & 0x80) == 0) {
                return value;
            }
        }
        Fail("gwDataError: Binary stream holds a varint longer than ten bytes.");
        return 0;
    }

    // The form is a varint length, that many bytes, then one more byte that is read and discarded.
    // The length limit is checked before the stream is asked how much is left.
    void ReadString(std::string& text)
    {
        text.clear();
        const uint64 length = ReadVarint();
        if (mFailed) {
            return;
        }
        if (length > Core::MaximumBinaryStringLength) {
            Fail("gwDataError: Binary stream claims a string of %llu bytes; the limit is %llu.",
                 static_cast<unsigned long long>(length),
                 static_cast<unsigned long long>(Core::MaximumBinaryStringLength));
            return;
        }
        if (!CheckCount(length, 1, "string bytes")) {
            return;
        }
        // In slices, so that memory is taken only for bytes that arrive even
        // where the stream cannot tell how many are left.
        constexpr uint64 kSliceBytes = 64 * 1024;
        // A 200 KiB string is read as three slices of 65536 bytes and one of 8192. A short read
        // clears the text, so a failed call never leaves part of a string.
        while (text.size() < length) {
            const size_t start = text.size();
            const size_t slice = static_cast<size_t>(std::min<uint64>(length - start, kSliceBytes));
            text.resize(start + slice);
            if (!ReadBytes(text.data() + start, slice, "the characters of a string")) {
                text.clear();
                return;
            }
        }
        char terminator = 0;
        if (!ReadBytes(&terminator, 1, "the zero byte after a string")) {
            text.clear();
        }
    }

    // depth is the number of containers around the value.
    DynamicStructure ReadValue(int depth)
    {
        // A depth of 0 is the outermost value. Containers pass depth + 1, so an outermost array is
        // checked at depth 1.
        uint8 type = DynamicStructure::NilType;
        if (!ReadBytes(&type, 1, "a value type")) {
            return DynamicStructure();
        }
        switch (type) {
        case DynamicStructure::NilType:
            return DynamicStructure();
        // Integers are eight bytes and floats four, read as their in-memory bytes, which the
        // static_assert ties to little-endian.
        case DynamicStructure::IntegerType: {
            int64 value = 0;
            return ReadBytes(&value, sizeof(value), "an integer") ? DynamicStructure(value) : DynamicStructure();
        }
        case DynamicStructure::FloatType: {
            float value = 0.0f;
            return ReadBytes(&value, sizeof(value), "a float") ? DynamicStructure(value) : DynamicStructure();
        }
        case DynamicStructure::BooleanType:
            return ReadBoolean();
        case DynamicStructure::StringType: {
            // The string is read straight into the new value's own string; on failure a nil value
            // is returned in its place.
            DynamicStructure text(std::string{});
            ReadString(*text.mString);
            return mFailed ? DynamicStructure() : std::move(text);
        }
        case DynamicStructure::ArrayType:
            return ReadArray(depth + 1);
        case DynamicStructure::StructureType:
            return ReadStructure(depth + 1);
        default:
            Fail("gwDataError: Binary stream holds an unknown value type %u.", static_cast<unsigned>(type));
            return DynamicStructure();
        }
    }

private:
    // The largest uint64 marks a stream whose length cannot be found, so CheckCount then lets the
    // count through.
    static constexpr uint64 kUnknownBytesLeft = std::numeric_limits<uint64>::max();

    // Argument 1 of the printf format attribute is the implicit this, so the format is argument 2.
    // Setting failbit lets the caller see the failure on the stream itself, and returning false
    // lets checks end with return Fail(...).
    bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list arguments;
        va_start(arguments, format);
        Core::Error::TriggerErrorV(__FILE__, __LINE__, format, arguments);
        va_end(arguments);
        mInput.setstate(std::ios::failbit);
        mFailed = true;
        return false;
    }

    // After the first failure nothing more is read, so a broken stream yields exactly one report.
    bool ReadBytes(void* target, size_t count, const char* what)
    {
        if (mFailed) {
            return false;
        }
        mInput.read(static_cast<char*>(target), static_cast<std::streamsize>(count));
        if (mInput.gcount() != static_cast<std::streamsize>(count)) {
            return Fail("gwDataError: Binary stream ended before %s could be read.", what);
        }
        return true;
    }

    // The bytes between the read position and the end, for streams that can
    // seek; others are read as far as they go.
    uint64 BytesLeft()
    {
        // tellg gives -1 for a stream that cannot seek or has already failed.
        const std::streampos here = mInput.tellg();
        if (here == std::streampos(-1)) {
            return kUnknownBytesLeft;
        }
        mInput.seekg(0, std::ios::end);
        const std::streampos end = mInput.tellg();
        // clear() resets the flags the seek to the end may have set, so the seek back can work.
        mInput.clear();
        mInput.seekg(here);
        return end == std::streampos(-1) ? kUnknownBytesLeft : static_cast<uint64>(end - here);
    }

    // Whether count items of at least minimumBytes each can still be in the
    // stream. Small counts pass without the seek; reading them finds a short stream.
    bool CheckCount(uint64 count, uint64 minimumBytes, const char* what)
    {
        constexpr uint64 kUncheckedBytes = 64 * 1024;
        // Counts of up to 65536 / minimumBytes items skip the seek: 65536 for arrays and strings,
        // 21845 for structures. Larger ones must fit in what is left; for example, 100000 array
        // elements with 50000 bytes left fail. Dividing the bytes left avoids overflowing count *
        // minimumBytes.
        if (count <= kUncheckedBytes / minimumBytes) {
            return true;
        }
        const uint64 left = BytesLeft();
        if (left == kUnknownBytesLeft || count <= left / minimumBytes) {
            return true;
        }
        return Fail("gwDataError: Binary stream claims %llu %s but only %llu bytes are left.",
                    static_cast<unsigned long long>(count), what, static_cast<unsigned long long>(left));
    }

    bool CheckDepth(int depth)
    {
        if (depth <= Core::MaximumNestingDepth) {
            return true;
        }
        return Fail("gwDataError: Binary value nests deeper than %d levels.", Core::MaximumNestingDepth);
    }

    DynamicStructure ReadBoolean()
    {
        uint8 byte = 0;
        if (!ReadBytes(&byte, 1, "a boolean")) {
            return DynamicStructure();
        }
        // Only 0 and 1 are accepted, so every byte value maps to exactly one outcome.
        if (byte > 1) {
            Fail("gwDataError: Binary stream holds a boolean byte of %u; expected 0 or 1.", static_cast<unsigned>(byte));
            return DynamicStructure();
        }
        return DynamicStructure(byte == 1);
    }

    DynamicStructure ReadArray(int depth)
    {
        uint32 count = 0;
        // The count is four raw little-endian bytes, not a varint, matching WriteCount.
        if (!CheckDepth(depth) || !ReadBytes(&count, sizeof(count), "an array count") ||
            !CheckCount(count, 1, "array elements")) {
            return DynamicStructure();
        }
        DynamicStructure array = DynamicStructure::CreateArray();
        // A little room up front; more grows only with elements actually read.
        array.mArray->reserve(std::min<uint32>(count, 64));
        for (uint32 index = 0; index < count; ++index) {
            DynamicStructure element = ReadValue(depth);
            if (mFailed) {
                return DynamicStructure();
            }
            array.mArray->push_back(std::move(element));
        }
        return array;
    }

    DynamicStructure ReadStructure(int depth)
    {
        // A member is at least a one-byte name length, the zero byte and a type byte.
        constexpr uint64 kMinimumMemberBytes = 3;
        uint32 count = 0;
        if (!CheckDepth(depth) || !ReadBytes(&count, sizeof(count), "a structure count") ||
            !CheckCount(count, kMinimumMemberBytes, "structure members")) {
            return DynamicStructure();
        }
        DynamicStructure structure;
        structure.mStructure = new DynamicStructure::MemberMap();
        structure.mValueType = DynamicStructure::StructureType;
        for (uint32 index = 0; index < count; ++index) {
            std::string name;
            ReadString(name);
            // If the name failed, this read returns at once because mFailed is set, so a single
            // check after both reads is enough.
            DynamicStructure member = ReadValue(depth);
            if (mFailed) {
                return DynamicStructure();
            }
            // The first member of a name wins; later ones are dropped.
            structure.mStructure->try_emplace(std::move(name), std::move(member));
        }
        return structure;
    }

    std::istream& mInput;
    bool mFailed = false;
};

} // namespace Grellwick::gwImplementation

namespace Grellwick::Core {

namespace {

// Counts are written as four bytes. A count over the uint32 range is reported as a casting error.
void WriteCount(size_t count, std::ostream& output)
{
    if (count > std::numeric_limits<uint32>::max()) {
        Error::TriggerError(__FILE__, __LINE__, "gwCastingError: Value is outside the range of the following cast.");
    }
    const uint32 written = static_cast<uint32>(count);
    output.write(reinterpret_cast<const char*>(&written), sizeof(written));
}

} // namespace

void WriteVarint(uint64 value, std::ostream& output)
{
    // The do-while writes a single 0x00 byte for zero. 300 becomes 0xAC 0x02.
    do {
        uint8 byte = value & 0x7F;
        value >>= 7;
        if (value != 0) {
            byte |= 0x80;
        }
        output.put(static_cast<char>(byte));
    } while (value != 0);
}

uint64 ReadVarint(std::istream& input)
{
    // The reader belongs to this call only, but the failbit it sets stays on the stream for later
    // calls. A failed read answers 0.
    gwImplementation::BinaryValueReader reader(input);
    return reader.ReadVarint();
}

uint32 ReadVarint32(std::istream& input)
{
    const uint64 value = ReadVarint(input);
    // A varint over 32 bits is reported as a casting error.
    if (value > std::numeric_limits<uint32>::max()) {
        Error::TriggerError(__FILE__, __LINE__, "gwCastingError: Value is outside the range of the following cast.");
    }
    return static_cast<uint32>(value);
}

void WriteBinaryString(const std::string& text, std::ostream& output)
{
    // A longer string is written as its first MaximumBinaryStringLength bytes, a length ReadString
    // still accepts.
    const uint64 length = std::min<uint64>(text.size(), MaximumBinaryStringLength);
    WriteVarint(length, output);
    // One byte more: the string's own terminating zero, or, for a string cut
    // at the limit, the byte after the cut.
    output.write(text.c_str(), static_cast<std::streamsize>(length + 1));
}

void ReadBinaryString(std::string& text, std::istream& input)
{
    gwImplementation::BinaryValueReader reader(input);
    // The text is left empty when the read fails.
    reader.ReadString(text);
}

std::string ReadBinaryString(std::istream& input)
{
    std::string text;
    ReadBinaryString(text, input);
    return text;
}

void DynamicStructure::WriteBinary(std::ostream& output) const
{
    // Nil and unknown types write only their type byte, and the reader turns a nil type byte into
    // a nil value. Members are written in the map's iteration order, each name through
    // WriteBinaryString, which is the form ReadStructure reads.
    output.put(static_cast<char>(mValueType));
    switch (mValueType) {
    case IntegerType:
        output.write(reinterpret_cast<const char*>(&mInteger), sizeof(mInteger));
        break;
    case FloatType:
        output.write(reinterpret_cast<const char*>(&mFloat), sizeof(mFloat));
        break;
    case BooleanType:
        output.put(mBoolean ? 1 : 0);
        break;
    case StringType:
        WriteBinaryString(*mString, output);
        break;
    case ArrayType:
        WriteCount(mArray->size(), output);
        for (const DynamicStructure& element : *mArray) {
            element.WriteBinary(output);
        }
        break;
    case StructureType:
        WriteCount(mStructure->size(), output);
        for (const auto& [name, member] : *mStructure) {
            WriteBinaryString(name, output);
            member.WriteBinary(output);
        }
        break;
    default:
        break;
    }
}

DynamicStructure DynamicStructure::ReadBinary(std::istream& input)
{
    gwImplementation::BinaryValueReader reader(input);
    DynamicStructure value = reader.ReadValue(0);
    // Any failure gives a nil value, even where part of the value was read, and the stream is left
    // with failbit set.
    return reader.Failed() ? DynamicStructure() : std::move(value);
}

} // namespace Grellwick::Core
