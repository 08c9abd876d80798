/*
 * Implements the loosely typed value as a tagged union: the type byte says which payload is live,
 * and strings, arrays and structures are heap objects owned through the union's pointers, freed by
 * Clear and deep-copied by CopyPayload. Both assignments first build a temporary and then move it
 * in with TakePayload, so the source may be the target itself or something inside it. Misused
 * operations report through Error::TriggerError and hand back a shared Nil, a shared empty
 * container or a per-thread scratch value so that the caller can go on. The text form is written
 * recursively by operator<<, with indentation and the depth bound driven by the process-wide
 * sTextDepth and sPrettyTextForm.
 */
#include "grellwick/core/gw_dynamic_structure.h"

#include "grellwick/core/gw_string.h"

#include <cmath>
#include <iomanip>

namespace Grellwick::Core {

// The union's widest member is 8 bytes and the one-byte ValueType is padded up to the union's
// alignment; adding a field or widening a payload breaks this assertion.
static_assert(sizeof(DynamicStructure) == 16, "a value is a type byte and an 8-byte payload");

namespace {

// Steer the text form for the whole process; only one thread writes text forms
// at a time.
bool sPrettyTextForm = true;
// Current container depth while operator<< runs; TextDepthScope raises and lowers it, so it is
// back at 0 once a top-level write returns.
int sTextDepth = 0;

// Built on first use and never changed; getters return it by reference for a missing member or a
// bad index, so the reference stays valid for the whole process.
const DynamicStructure& SharedNil()
{
    static const DynamicStructure nil;
    return nil;
}

const DynamicStructure::ElementList& SharedEmptyList()
{
    static const DynamicStructure::ElementList list;
    return list;
}

const DynamicStructure::MemberMap& SharedEmptyMap()
{
    static const DynamicStructure::MemberMap map;
    return map;
}

// What a misused operation hands back so that the caller can go on: it belongs
// to no value, so writing into it changes nothing that matters.
DynamicStructure& Scratch()
{
    // thread_local keeps threads from sharing one scratch value; clearing on each call drops
    // whatever the previous misuse wrote. A returned reference is only meaningful until the next
    // Scratch call on the same thread.
    thread_local DynamicStructure scratch;
    scratch.Clear();
    return scratch;
}

// Truncates toward zero and saturates: a float outside the 64-bit range (or
// NaN) would otherwise be undefined behaviour on data read from files.
int64 FloatToInteger(float value)
{
    // 2^63 is exact in float while INT64_MAX is not, so the top bound uses >=. Example: 1e19f
    // gives INT64_MAX, -2^63 itself reaches the cast and gives INT64_MIN, 2.9f gives 2 and -2.9f
    // gives -2.
    constexpr float kTwoToThe63 = 9223372036854775808.0f;
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= kTwoToThe63) {
        return INT64_MAX;
    }
    if (value < -kTwoToThe63) {
        return INT64_MIN;
    }
    return static_cast<int64>(value);
}

// Values within 0.00001 of zero count as false: 0.000005f is false, 0.5f is true, and NaN is true
// because both comparisons fail.
bool FloatToBoolean(float value) { return !(value > -0.00001f && value < 0.00001f); }

} // namespace

DynamicStructure::DynamicStructure(int value) : mInteger(value), mValueType(IntegerType) {}

DynamicStructure::DynamicStructure(int64 value) : mInteger(value), mValueType(IntegerType) {}

// mInteger(0) zeroes all 8 payload bytes before the 4-byte float is stored, so the raw copies in
// CopyPayload and TakePayload never carry undefined bytes.
DynamicStructure::DynamicStructure(float value) : mInteger(0), mValueType(FloatType) { mFloat = value; }

DynamicStructure::DynamicStructure(bool value) : mInteger(0), mValueType(BooleanType) { mBoolean = value; }

DynamicStructure::DynamicStructure(const std::string& value) : mString(new std::string(value)), mValueType(StringType) {}

DynamicStructure::DynamicStructure(const char* value) : mString(new std::string(value)), mValueType(StringType) {}

// Starts as Nil and the first AddMember turns it into a Structure; an empty list therefore leaves
// the value Nil rather than an empty Structure.
DynamicStructure::DynamicStructure(std::initializer_list<std::pair<std::string, DynamicStructure>> members)
    : DynamicStructure()
{
    for (const auto& [name, value] : members) {
        AddMember(name, value);
    }
}

// Starts Nil so CopyPayload has nothing to free; for scalar kinds it copies all 8 bytes of
// mInteger, which covers float and boolean too.
DynamicStructure::DynamicStructure(const DynamicStructure& other) : DynamicStructure() { CopyPayload(other); }

// Only bytes move and no allocation happens, which keeps this noexcept; other ends as Nil.
DynamicStructure::DynamicStructure(DynamicStructure&& other) noexcept : DynamicStructure() { TakePayload(other); }

DynamicStructure& DynamicStructure::operator=(const DynamicStructure& other)
{
    // Copy before clearing: other may be this value or live inside it.
    DynamicStructure copy(other);
    // Frees the old payload; TakePayload needs this to be Nil or the old heap object would leak.
    Clear();
    TakePayload(copy);
    return *this;
}

DynamicStructure& DynamicStructure::operator=(DynamicStructure&& other) noexcept
{
    // Moving into a local first matters when other is a member or element of this value: Clear
    // would otherwise delete it before it was taken.
    DynamicStructure taken(std::move(other));
    Clear();
    TakePayload(taken);
    return *this;
}

DynamicStructure DynamicStructure::CreateArray()
{
    DynamicStructure array;
    array.mArray = new ElementList();
    array.mValueType = ArrayType;
    return array;
}

// Nil and the scalar kinds own nothing. Afterwards the value is Nil with a zeroed payload, so a
// second Clear (as in the destructor) does nothing.
void DynamicStructure::Clear()
{
    switch (mValueType) {
    case StringType:
        delete mString;
        break;
    case ArrayType:
        delete mArray;
        break;
    case StructureType:
        delete mStructure;
        break;
    default:
        break;
    }
    mInteger = 0;
    mValueType = NilType;
}

// Copies the raw 8 bytes, so ownership of any heap pointer passes to this value; resetting other
// keeps its destructor from freeing it twice.
void DynamicStructure::TakePayload(DynamicStructure& other) noexcept
{
    mInteger = other.mInteger;
    mValueType = other.mValueType;
    other.mInteger = 0;
    other.mValueType = NilType;
}

// Elements and members are copied through their own copy constructors, so the whole tree is
// duplicated recursively.
void DynamicStructure::CopyPayload(const DynamicStructure& other)
{
    switch (other.mValueType) {
    case StringType:
        mString = new std::string(*other.mString);
        break;
    case ArrayType:
        mArray = new ElementList(*other.mArray);
        break;
    case StructureType:
        mStructure = new MemberMap(*other.mStructure);
        break;
    default:
        mInteger = other.mInteger;
        break;
    }
    mValueType = other.mValueType;
}

// Only reports; the getters go on to convert whatever kind is held.
void DynamicStructure::CheckKindForGetter(ValueType asked, const char* typeName) const
{
    if (mValueType != asked) {
        Error::TriggerError(__FILE__, __LINE__,
                            "This is not an %s, type-safety required without implicit conversion.\n", typeName);
    }
}

// Example: float 3.7 gives 3, boolean true gives 1, string "12" gives 12 through FromString; an
// Array or Structure reports and gives 0.
int64 DynamicStructure::AsInteger(bool implicitConversion) const
{
    if (!implicitConversion) {
        CheckKindForGetter(IntegerType, "IntegerType");
    }
    switch (mValueType) {
    case NilType:
        return 0;
    case IntegerType:
        return mInteger;
    case FloatType:
        return FloatToInteger(mFloat);
    case BooleanType:
        return mBoolean ? 1 : 0;
    case StringType:
        return FromString<int64>(*mString);
    default:
        Error::TriggerError(__FILE__, __LINE__, "Cannot convert this type(%d) to an integer.\n", mValueType);
        return 0;
    }
}

float DynamicStructure::AsFloat(bool implicitConversion) const
{
    if (!implicitConversion) {
        CheckKindForGetter(FloatType, "FloatType");
    }
    switch (mValueType) {
    case NilType:
        return 0.0f;
    case IntegerType:
        return static_cast<float>(mInteger);
    case FloatType:
        return mFloat;
    case BooleanType:
        return mBoolean ? 1.0f : 0.0f;
    case StringType:
        return FromString<float>(*mString);
    default:
        Error::TriggerError(__FILE__, __LINE__, "Cannot convert this type(%d) to a float.\n", mValueType);
        return 0.0f;
    }
}

// A string is true only when it is exactly "1" or "true"; "TRUE", "yes" and "0" are all false.
bool DynamicStructure::AsBoolean(bool implicitConversion) const
{
    if (!implicitConversion) {
        CheckKindForGetter(BooleanType, "BooleanType");
    }
    switch (mValueType) {
    case NilType:
        return false;
    case IntegerType:
        return mInteger != 0;
    case FloatType:
        return FloatToBoolean(mFloat);
    case BooleanType:
        return mBoolean;
    case StringType:
        return *mString == "1" || *mString == "true";
    default:
        Error::TriggerError(__FILE__, __LINE__, "Cannot convert this type(%d) to a boolean.\n", mValueType);
        return false;
    }
}

std::string DynamicStructure::AsString(bool implicitConversion) const
{
    if (!implicitConversion) {
        CheckKindForGetter(StringType, "StringType");
    }
    switch (mValueType) {
    case NilType:
        return "";
    case IntegerType:
        return ToString(mInteger);
    case FloatType:
        return ToString(mFloat);
    case BooleanType:
        return mBoolean ? "true" : "false";
    case StringType:
        return *mString;
    default:
        Error::TriggerError(__FILE__, __LINE__, "Cannot convert this type(%d) to a string.\n", mValueType);
        return "";
    }
}

// Example with default 5: Nil gives 5, string "7" gives 7, and in strict mode string "7" gives 5
// without a report. An Array with implicitConversion true passes the test and reaches AsInteger,
// which reports and returns 0, not the default.
int64 DynamicStructure::AsIntegerWithDefault(int64 defaultValue, bool implicitConversion) const
{
    if (IsNil() || (!implicitConversion && !IsInteger())) {
        return defaultValue;
    }
    return AsInteger(implicitConversion);
}

float DynamicStructure::AsFloatWithDefault(float defaultValue, bool implicitConversion) const
{
    if (IsNil() || (!implicitConversion && !IsFloat())) {
        return defaultValue;
    }
    return AsFloat(implicitConversion);
}

bool DynamicStructure::AsBooleanWithDefault(bool defaultValue, bool implicitConversion) const
{
    if (IsNil() || (!implicitConversion && !IsBoolean())) {
        return defaultValue;
    }
    return AsBoolean(implicitConversion);
}

std::string DynamicStructure::AsStringWithDefault(const std::string& defaultValue, bool implicitConversion) const
{
    if (IsNil() || (!implicitConversion && !IsString())) {
        return defaultValue;
    }
    return AsString(implicitConversion);
}

void DynamicStructure::CheckKindForSetter(ValueType wanted, bool implicitConversion, const char* message) const
{
    // Nil is always accepted, even in strict mode, so a fresh value can be set to any kind.
    if (!implicitConversion && mValueType != NilType && mValueType != wanted) {
        Error::TriggerError(__FILE__, __LINE__, "%s", message);
    }
}

void DynamicStructure::SetInteger(const int& value, bool implicitConversion)
{
    CheckKindForSetter(IntegerType, implicitConversion,
                       "Expected NilType or IntegerType types in order to set a integer value.\n");
    *this = DynamicStructure(value);
}

void DynamicStructure::SetFloat(const float& value, bool implicitConversion)
{
    CheckKindForSetter(FloatType, implicitConversion,
                       "Expected NilType or FloatType types in order to set a float value.\n");
    *this = DynamicStructure(value);
}

void DynamicStructure::SetBoolean(const bool& value, bool implicitConversion)
{
    CheckKindForSetter(BooleanType, implicitConversion,
                       "Expected NilType or BooleanType types in order to set a booelean value.\n");
    *this = DynamicStructure(value);
}

void DynamicStructure::SetString(const std::string& value, bool implicitConversion)
{
    CheckKindForSetter(StringType, implicitConversion,
                       "Expected NilType or StringType types in order to set a string value.\n");
    *this = DynamicStructure(value);
}

const DynamicStructure& DynamicStructure::GetMember(const std::string& name) const
{
    // No report here: asking a non-Structure for a member simply gives Nil. A returned member
    // reference lasts only until the map changes.
    if (!IsStructure()) {
        return SharedNil();
    }
    const auto found = mStructure->find(name);
    return found != mStructure->end() ? found->second : SharedNil();
}

const DynamicStructure& DynamicStructure::GetMember(const char* name) const { return GetMember(std::string(name)); }

DynamicStructure& DynamicStructure::operator[](const std::string& name)
{
    // Unlike AddMember this path does not report a wrong kind before converting; only Nil is
    // converted, and std::map::operator[] inserts a missing name as Nil.
    if (IsNil()) {
        mStructure = new MemberMap();
        mValueType = StructureType;
    }
    if (!IsStructure()) {
        Error::TriggerError(__FILE__, __LINE__, "Expected this DynamicStructure to be a StructureType.\n");
        // Writes through this reference land in the scratch value and are lost.
        return Scratch();
    }
    return (*mStructure)[name];
}

bool DynamicStructure::PrepareStructure()
{
    if (!IsNil() && !IsStructure()) {
        Error::TriggerError(__FILE__, __LINE__,
                            "gwExternalError: Expected this DynamicStructure to be NilType or StructureType.");
        return false;
    }
    if (IsNil()) {
        mStructure = new MemberMap();
        mValueType = StructureType;
    }
    return true;
}

DynamicStructure& DynamicStructure::AddMember(const std::string& name, const DynamicStructure& value)
{
    return AddMember(name, DynamicStructure(value));
}

DynamicStructure& DynamicStructure::AddMember(const std::string& name, DynamicStructure&& value)
{
    if (!PrepareStructure()) {
        return Scratch();
    }
    // try_emplace leaves value untouched when the name already exists, so on a duplicate the old
    // member is kept and returned after the report.
    const auto [position, inserted] = mStructure->try_emplace(name, std::move(value));
    if (!inserted) {
        Error::TriggerError(__FILE__, __LINE__,
                            "gwExternalError: Expected not to find a member with name \"%s\" already existing.",
                            name.c_str());
    }
    return position->second;
}

const DynamicStructure::MemberMap& DynamicStructure::AsStructure() const
{
    return IsStructure() ? *mStructure : SharedEmptyMap();
}

bool DynamicStructure::PrepareArray(const DynamicStructure& pushed)
{
    if (!IsNil() && !IsArray()) {
        Error::TriggerError(__FILE__, __LINE__,
                            "gwExternalError: Expected this DynamicStructure to be NilType or ArrayType.");
        return false;
    }
    // Reported but not refused: true is still returned and the Nil is appended. The kind check
    // comes first, so a wrong-kind target reports only that.
    if (pushed.IsNil()) {
        Error::TriggerError(__FILE__, __LINE__, "Cannot push a Nil value into an array.\n");
    }
    if (IsNil()) {
        mArray = new ElementList();
        mValueType = ArrayType;
    }
    return true;
}

DynamicStructure& DynamicStructure::PushValue(const DynamicStructure& value)
{
    return PushValue(DynamicStructure(value));
}

DynamicStructure& DynamicStructure::PushValue(DynamicStructure&& value)
{
    if (!PrepareArray(value)) {
        return Scratch();
    }
    // The returned reference becomes invalid once a later push makes the vector reallocate.
    return mArray->emplace_back(std::move(value));
}

DynamicStructure& DynamicStructure::operator[](size_t index)
{
    if (!IsArray()) {
        Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Expected this DynamicStructure to be an ArrayType.\n");
        return Scratch();
    }
    // An out-of-range index never grows the array; the scratch value absorbs the write.
    if (index >= mArray->size()) {
        Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Expected index to be in bounds of array size.\n");
        return Scratch();
    }
    return (*mArray)[index];
}

const DynamicStructure& DynamicStructure::operator[](size_t index) const
{
    if (!IsArray()) {
        Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Expected this DynamicStructure to be an ArrayType.\n");
        // The const overload returns the shared Nil, since callers cannot write through it.
        return SharedNil();
    }
    if (index >= mArray->size()) {
        Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Expected index to be in bounds of array size.\n");
        return SharedNil();
    }
    return (*mArray)[index];
}

size_t DynamicStructure::ArraySize() const { return IsArray() ? mArray->size() : 0; }

const DynamicStructure::ElementList& DynamicStructure::AsArray() const
{
    return IsArray() ? *mArray : SharedEmptyList();
}

size_t DynamicStructure::Size() const
{
    if (IsArray()) {
        return mArray->size();
    }
    return IsStructure() ? mStructure->size() : 0;
}

// ---- Text form -------------------------------------------------------------

namespace {

// Raises the process-wide depth for the lifetime of one container's contents.
class TextDepthScope {
public:
    // Tied to one container's contents, so the depth drops again even on an early return from the
    // enclosing block.
    TextDepthScope() { ++sTextDepth; }
    ~TextDepthScope() { --sTextDepth; }
    TextDepthScope(const TextDepthScope&) = delete;
    TextDepthScope& operator=(const TextDepthScope&) = delete;
};

void WriteIndent(std::ostream& stream)
{
    if (sPrettyTextForm) {
        for (int level = 0; level < sTextDepth; ++level) {
            stream.put('\t');
        }
    }
}

// Only control bytes below 0x20, the quote and the backslash are escaped; 0x7F and bytes from 0x80
// are written raw.
bool NeedsEscape(unsigned char byte) { return byte < 0x20 || byte == '"' || byte == '\\'; }

void WriteEscapedByte(std::ostream& stream, unsigned char byte)
{
    switch (byte) {
    case '"':
        stream << "\\\"";
        break;
    case '\\':
        stream << "\\\\";
        break;
    case '\b':
        stream << "\\b";
        break;
    case '\t':
        stream << "\\t";
        break;
    case '\n':
        stream << "\\n";
        break;
    case '\f':
        stream << "\\f";
        break;
    case '\r':
        stream << "\\r";
        break;
    default: {
        static const char kHexDigits[] = "0123456789abcdef";
        const char escape[] = {'\\', 'u', '0', '0', kHexDigits[byte >> 4], kHexDigits[byte & 0x0F]};
        stream.write(escape, sizeof(escape));
        break;
    }
    }
}

// Quoted JSON string; bytes from 0x80 up pass unchanged, so UTF-8 stays UTF-8.
void WriteQuoted(std::ostream& stream, const std::string& text)
{
    stream.put('"');
    // Unescaped runs are written with one write call each. Example: a"b writes a, then \", then b,
    // each as one write.
    size_t runStart = 0;
    for (size_t index = 0; index < text.size(); ++index) {
        const unsigned char byte = static_cast<unsigned char>(text[index]);
        if (NeedsEscape(byte)) {
            stream.write(text.data() + runStart, static_cast<std::streamsize>(index - runStart));
            WriteEscapedByte(stream, byte);
            runStart = index + 1;
        }
    }
    stream.write(text.data() + runStart, static_cast<std::streamsize>(text.size() - runStart));
    stream.put('"');
}

// Pretty form puts every entry on its own line; compact form joins with ", " and ends with a
// space, so [1, 2] becomes "[ 1, 2 ]".
void WriteSeparator(std::ostream& stream, bool moreFollow)
{
    if (moreFollow) {
        stream << (sPrettyTextForm ? ",\n" : ", ");
    }
    else {
        stream << (sPrettyTextForm ? "\n" : " ");
    }
}

// A value built in memory may nest deeper than any reader accepts; writing it
// would exhaust the stack, so the too-deep container is written as Nil.
bool RefuseTooDeep(std::ostream& stream)
{
    // Checked before anything is written for the container; at depth 512 the container and
    // everything inside it become "{ }", whether it is an Array or a Structure.
    if (sTextDepth < MaximumNestingDepth) {
        return false;
    }
    Error::TriggerError(__FILE__, __LINE__,
                        "gwDataError: Value nests deeper than %d levels; the deeper part is written as { }.",
                        MaximumNestingDepth);
    stream << "{ }";
    return true;
}

void WriteArray(std::ostream& stream, const DynamicStructure::ElementList& elements)
{
    if (RefuseTooDeep(stream)) {
        return;
    }
    // The caller has already indented this opening bracket; elements sit one level deeper inside
    // the scope, and the closing bracket is indented after the scope ends, back at the outer
    // level.
    stream << (sPrettyTextForm ? "[\n" : "[ ");
    {
        TextDepthScope scope;
        for (size_t index = 0; index < elements.size(); ++index) {
            WriteIndent(stream);
            stream << elements[index];
            WriteSeparator(stream, index + 1 < elements.size());
        }
    }
    WriteIndent(stream);
    stream.put(']');
}

void WriteStructure(std::ostream& stream, const DynamicStructure::MemberMap& members)
{
    if (RefuseTooDeep(stream)) {
        return;
    }
    stream << (sPrettyTextForm ? "{\n" : "{ ");
    {
        TextDepthScope scope;
        // Counts down so the last member gets no comma; members come out sorted by name because
        // the map is ordered.
        size_t remaining = members.size();
        for (const auto& [name, member] : members) {
            WriteIndent(stream);
            WriteQuoted(stream, name);
            // No space after the colon in either form.
            stream.put(':');
            stream << member;
            WriteSeparator(stream, --remaining > 0);
        }
    }
    WriteIndent(stream);
    stream.put('}');
}

} // namespace

std::ostream& operator<<(std::ostream& stream, const DynamicStructure& value)
{
    switch (value.mValueType) {
    case DynamicStructure::IntegerType:
        stream << value.mInteger;
        break;
    case DynamicStructure::FloatType:
        // Fixed notation with 5 decimals, e.g. 1.5f prints as 1.50000; the manipulators stay on
        // the stream for later output.
        stream << std::fixed << std::setprecision(5) << value.mFloat;
        break;
    case DynamicStructure::BooleanType:
        stream << std::boolalpha << value.mBoolean;
        break;
    case DynamicStructure::StringType:
        WriteQuoted(stream, *value.mString);
        break;
    case DynamicStructure::ArrayType:
        WriteArray(stream, *value.mArray);
        break;
    case DynamicStructure::StructureType:
        WriteStructure(stream, *value.mStructure);
        break;
    default:
        // Nil is written as "{ }", the same text as a container refused for depth.
        stream << "{ }";
        break;
    }
    return stream;
}

} // namespace Grellwick::Core

namespace Grellwick::gwImplementation {

// Process-wide and read by every later write; changing it while another thread writes a text form
// changes that output midway.
void SetPrettyTextForm(bool pretty) { Core::sPrettyTextForm = pretty; }

} // namespace Grellwick::gwImplementation
