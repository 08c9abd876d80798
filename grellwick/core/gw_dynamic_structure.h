#pragma once
// The one loosely typed value of the framework: Nil, a 64-bit integer, a 32-bit
// float, a boolean, a string, an array of values or a structure of named values.
// Data files, settings and the command line are held in it, and its typed
// getters convert between the scalar kinds so that data code reads a field in
// one call. The JSON text form is written by operator<<; whole JSON files are
// read and written by gw_json_file.h, the binary stream form is in
// gw_binary_stream.h.

#include "grellwick/core/gw_defines.h"
#include "grellwick/core/gw_error.h"

#include <cstdint>
#include <initializer_list>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Grellwick::gwImplementation {
class BinaryValueReader;
} // namespace Grellwick::gwImplementation

namespace Grellwick::Core {

// Deepest nesting of arrays and structures that the JSON reader, the binary
// reader and the text writer accept. Data files need a few dozen levels; the
// bound keeps hostile input from exhausting the stack.
constexpr int MaximumNestingDepth = 512;

class DynamicStructure {
public:
    enum ValueType : uint8 {
        NilType = 0,
        IntegerType = 1,
        FloatType = 2,
        BooleanType = 3,
        StringType = 4,
        ArrayType = 5,
        StructureType = 6,
    };

    using ElementList = std::vector<DynamicStructure>;
    // Ordered by name, byte-wise, so members iterate and are written sorted.
    using MemberMap = std::map<std::string, DynamicStructure>;
    using MemberIterator = MemberMap::const_iterator;

    DynamicStructure() : mInteger(0) {}
    DynamicStructure(int value);
    DynamicStructure(int64 value);
    DynamicStructure(float value);
    DynamicStructure(bool value);
    DynamicStructure(const std::string& value);
    DynamicStructure(const char* value);
    // Adds the members in list order, reporting a repeated name as AddMember does.
    DynamicStructure(std::initializer_list<std::pair<std::string, DynamicStructure>> members);
    DynamicStructure(const DynamicStructure& other);
    DynamicStructure(DynamicStructure&& other) noexcept;
    // Both assignments keep the value when it is assigned to itself or to one of
    // its own members or elements.
    DynamicStructure& operator=(const DynamicStructure& other);
    DynamicStructure& operator=(DynamicStructure&& other) noexcept;
    ~DynamicStructure() { Clear(); }

    // An array with no elements; the only way to make an empty Array by hand.
    static DynamicStructure CreateArray();

    void Clear();

    bool IsNil() const { return mValueType == NilType; }
    bool IsInteger() const { return mValueType == IntegerType; }
    bool IsFloat() const { return mValueType == FloatType; }
    bool IsBoolean() const { return mValueType == BooleanType; }
    bool IsString() const { return mValueType == StringType; }
    bool IsArray() const { return mValueType == ArrayType; }
    bool IsStructure() const { return mValueType == StructureType; }

    // Scalar getters convert between the kinds; with implicitConversion false a
    // value of another kind is reported first and converted anyway.
    int64 AsInteger(bool implicitConversion = true) const;
    float AsFloat(bool implicitConversion = true) const;
    bool AsBoolean(bool implicitConversion = true) const;
    std::string AsString(bool implicitConversion = true) const;

    // The default when the value is Nil, or of another kind while
    // implicitConversion is false; these never report on their own.
    int64 AsIntegerWithDefault(int64 defaultValue, bool implicitConversion = true) const;
    float AsFloatWithDefault(float defaultValue, bool implicitConversion = true) const;
    bool AsBooleanWithDefault(bool defaultValue, bool implicitConversion = true) const;
    std::string AsStringWithDefault(const std::string& defaultValue, bool implicitConversion = true) const;

    // Reports a value outside [minimum, maximum] (and, for an unsigned
    // target, a negative one) with errorMessage in front, then keeps the low
    // bits of the value.
    template <typename T>
    T AsRangedInteger(const std::string& errorMessage, T minimum, T maximum, bool implicitConversion = true) const
    {
        return CheckRange<T>(AsInteger(implicitConversion), errorMessage, minimum, maximum);
    }
    template <typename T>
    T AsRangedIntegerWithDefault(T defaultValue, const std::string& errorMessage, T minimum, T maximum) const
    {
        return CheckRange<T>(AsIntegerWithDefault(defaultValue, true), errorMessage, minimum, maximum);
    }

    // A setter replaces whatever the value held; with implicitConversion false a
    // value of another kind (not Nil) is reported first.
    void SetInteger(const int& value, bool implicitConversion = true);
    void SetFloat(const float& value, bool implicitConversion = true);
    void SetBoolean(const bool& value, bool implicitConversion = true);
    void SetString(const std::string& value, bool implicitConversion = true);

    // The member, or a shared Nil when there is none; never creates anything.
    const DynamicStructure& GetMember(const std::string& name) const;
    const DynamicStructure& GetMember(const char* name) const;
    // Nil becomes a Structure; a missing member is inserted as Nil.
    DynamicStructure& operator[](const std::string& name);
    // Nil becomes a Structure. A repeated name is reported and the existing
    // member is kept and returned.
    DynamicStructure& AddMember(const std::string& name, const DynamicStructure& value);
    DynamicStructure& AddMember(const std::string& name, DynamicStructure&& value);
    const MemberMap& AsStructure() const;
    MemberIterator StructureBegin() const { return AsStructure().begin(); }
    MemberIterator StructureEnd() const { return AsStructure().end(); }

    // Nil becomes an Array. Pushing Nil is reported, and the Nil is appended.
    DynamicStructure& PushValue(const DynamicStructure& value);
    DynamicStructure& PushValue(DynamicStructure&& value);
    DynamicStructure& operator[](size_t index);
    const DynamicStructure& operator[](size_t index) const;
    size_t ArraySize() const;
    const ElementList& AsArray() const;

    // Element count of an Array, member count of a Structure, else 0.
    size_t Size() const;

    // The binary stream form (gw_binary_stream.cpp). The reader reports broken
    // or hostile input, marks the stream failed and returns Nil.
    void WriteBinary(std::ostream& output) const;
    static DynamicStructure ReadBinary(std::istream& input);

private:
    friend std::ostream& operator<<(std::ostream& stream, const DynamicStructure& value);
    friend class gwImplementation::BinaryValueReader;

    template <typename T>
    static T CheckRange(int64 value, const std::string& errorMessage, T minimum, T maximum)
    {
        static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>, "ranged reads are for integer targets");
        if constexpr (std::is_signed_v<T>) {
            if (value < minimum || value > maximum) {
                Error::TriggerError(__FILE__, __LINE__, "%s (Expected: %lld <= _value(%lld)_ <= %lld", errorMessage.c_str(),
                                    static_cast<long long>(minimum), static_cast<long long>(value),
                                    static_cast<long long>(maximum));
            }
            return static_cast<T>(value);
        }
        else {
            return CheckUnsignedRange<T>(value, errorMessage, minimum, maximum);
        }
    }

    template <typename T>
    static T CheckUnsignedRange(int64 value, const std::string& errorMessage, T minimum, T maximum)
    {
        if (value < 0) {
            Error::TriggerError(__FILE__, __LINE__, "%s (Expected _value(%lld) to be greater than 0 for unsigned ranges.",
                                errorMessage.c_str(), static_cast<long long>(value));
        }
        const uint64 unsignedValue = static_cast<uint64>(value);
        if (unsignedValue < minimum || unsignedValue > maximum) {
            Error::TriggerError(__FILE__, __LINE__, "%s (Expected: %llu <= _value(%lld)_ <= %llu", errorMessage.c_str(),
                                static_cast<unsigned long long>(minimum), static_cast<long long>(value),
                                static_cast<unsigned long long>(maximum));
        }
        return static_cast<T>(unsignedValue);
    }

    // Reports the strict-mode message when the kind differs from the asked one.
    void CheckKindForGetter(ValueType asked, const char* typeName) const;
    void CheckKindForSetter(ValueType wanted, bool implicitConversion, const char* message) const;
    // Takes over the payload of other, leaving it Nil; this must be Nil.
    void TakePayload(DynamicStructure& other) noexcept;
    void CopyPayload(const DynamicStructure& other);
    // Makes Nil a Structure or an Array; false (after the report) for other kinds.
    bool PrepareStructure();
    bool PrepareArray(const DynamicStructure& pushed);

    union {
        int64 mInteger;
        float mFloat;
        bool mBoolean;
        std::string* mString;
        ElementList* mArray;
        MemberMap* mStructure;
    };
    ValueType mValueType = NilType;
};

// Writes the text form: compact or pretty by the process-wide flag that
// SaveJsonFile sets, indented by the process-wide nesting depth. The stream
// is left in fixed notation with 5 decimals and with alphabetic booleans.
std::ostream& operator<<(std::ostream& stream, const DynamicStructure& value);

} // namespace Grellwick::Core

namespace Grellwick::gwImplementation {

// The process-wide pretty flag of the text form; true at start.
void SetPrettyTextForm(bool pretty);

} // namespace Grellwick::gwImplementation
