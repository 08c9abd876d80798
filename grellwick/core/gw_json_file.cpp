#include "grellwick/core/gw_json_file.h"

#include "grellwick/core/gw_logger.h"
#include "grellwick/core/gw_string.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <vector>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <sstream>

namespace Grellwick::Core {

namespace {

// Builds the value straight from the parser's events, so no document is held
// twice and the nesting bound stops hostile input before it is built.
class JsonToValue {
public:
    using Json = nlohmann::json;

    bool null() { return Store(DynamicStructure()); }
    bool boolean(bool value) { return Store(DynamicStructure(value)); }
    bool number_integer(Json::number_integer_t value) { return Store(DynamicStructure(int64{value})); }
    bool number_unsigned(Json::number_unsigned_t value)
    {
        if (value > static_cast<uint64>(std::numeric_limits<int64>::max())) {
            return Fail(FormatString("integer %llu does not fit in 64 signed bits",
                                     static_cast<unsigned long long>(value)).GetText());
        }
        return Store(DynamicStructure(static_cast<int64>(value)));
    }
    bool number_float(Json::number_float_t value, const Json::string_t& text)
    {
        // The parser turns integers beyond 64 bits into doubles; they would
        // lose digits without a word.
        if (text.find_first_of(".eE") == std::string::npos) {
            return Fail("integer " + text + " does not fit in 64 signed bits");
        }
        return Store(DynamicStructure(NearestFloat(value)));
    }
    bool string(Json::string_t& value) { return Store(DynamicStructure(std::move(value))); }
    bool binary(Json::binary_t&) { return Fail("binary values are not JSON"); }

    bool start_object(std::size_t)
    {
        mRootIsObject = mRootIsObject || mOpen.empty();
        return Open(false);
    }
    bool key(Json::string_t& name)
    {
        mOpen.back().name = std::move(name);
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(true); }
    bool end_array() { return Close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& exception)
    {
        return Fail(exception.what());
    }

    DynamicStructure& Result() { return mResult; }
    bool RootIsObject() const { return mRootIsObject; }
    const std::string& Failure() const { return mFailure; }

private:
    // An array or object being filled; it stays Nil while empty, so an empty
    // array or object ends as Nil.
    struct Container {
        DynamicStructure value;
        std::string name;
        bool isArray = false;
    };

    // A number beyond the float range would become infinity, which no JSON
    // text can hold: the next save of the value would write a file that does
    // not load.
    static float NearestFloat(double value)
    {
        if (std::fabs(value) > FLT_MAX) {
            return value > 0 ? FLT_MAX : -FLT_MAX;
        }
        return static_cast<float>(value);
    }

    bool Fail(const std::string& failure)
    {
        mFailure = failure;
        return false;
    }

    bool Open(bool isArray)
    {
        if (mOpen.size() >= static_cast<size_t>(MaximumNestingDepth)) {
            return Fail(FormatString("value nests deeper than %d levels", MaximumNestingDepth).GetText());
        }
        mOpen.push_back(Container{DynamicStructure(), std::string(), isArray});
        return true;
    }

    bool Close()
    {
        DynamicStructure finished = std::move(mOpen.back().value);
        mOpen.pop_back();
        return Store(std::move(finished));
    }

    bool Store(DynamicStructure&& value)
    {
        if (mOpen.empty()) {
            mResult = std::move(value);
        }
        else if (mOpen.back().isArray) {
            // A null (or an empty container) is reported by the push and kept.
            mOpen.back().value.PushValue(std::move(value));
        }
        else {
            // A repeated key keeps the last value, as the parser's own document does.
            mOpen.back().value[mOpen.back().name] = std::move(value);
        }
        return true;
    }

    std::vector<Container> mOpen;
    DynamicStructure mResult;
    std::string mFailure;
    bool mRootIsObject = false;
};

// The parsed value, or Nil with the reason in failure; isObject tells
// whether the value parsed is an object (an empty one reads as Nil).
DynamicStructure ConvertJsonText(const std::string& jsonText, std::string& failure, bool& isObject)
{
    JsonToValue converter;
    bool parsed = false;
    isObject = false;
    try {
        parsed = nlohmann::json::sax_parse(jsonText.begin(), jsonText.end(), &converter);
    }
    catch (const std::exception& exception) {
        failure = exception.what();
        return DynamicStructure();
    }
    if (!parsed) {
        failure = converter.Failure();
        return DynamicStructure();
    }
    isObject = converter.RootIsObject();
    return std::move(converter.Result());
}

// The file's bytes up to the first zero byte, or false after a report.
bool ReadTextFile(const std::string& filepath, std::string& text)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(filepath.c_str(), "r"), &std::fclose);
    if (!file) {
        Error::TriggerError(__FILE__, __LINE__, "Was unable to load json file: %s\n\tbecause: %s", filepath.c_str(),
                            ErrnoToString(errno).c_str());
        return false;
    }
    try {
        char buffer[64 * 1024];
        size_t count = 0;
        while ((count = std::fread(buffer, 1, sizeof(buffer), file.get())) > 0) {
            text.append(buffer, count);
        }
    }
    catch (const std::bad_alloc&) {
        Error::TriggerError(__FILE__, __LINE__, "Was unable to allocate memory to load json file: %s",
                            filepath.c_str());
        return false;
    }
    if (std::ferror(file.get())) {
        Error::TriggerError(__FILE__, __LINE__, "Was unable to load json file: %s\n\tbecause: %s", filepath.c_str(),
                            ErrnoToString(errno).c_str());
        return false;
    }
    const size_t zeroByte = text.find('\0');
    if (zeroByte != std::string::npos) {
        text.resize(zeroByte);
    }
    return true;
}

// The path below the value of its first float that is not finite
// ("car.wheels[1]"; empty for the value itself), with that float in found.
// Parts deeper than the writer goes are written as { } and not looked at.
std::optional<std::string> FindNonFiniteFloat(const DynamicStructure& value, int depth, float& found)
{
    if (value.IsFloat()) {
        found = value.AsFloat();
        return std::isfinite(found) ? std::nullopt : std::optional<std::string>("");
    }
    if (depth >= MaximumNestingDepth) {
        return std::nullopt;
    }
    for (size_t index = 0; index < value.AsArray().size(); ++index) {
        if (auto path = FindNonFiniteFloat(value.AsArray()[index], depth + 1, found)) {
            return "[" + std::to_string(index) + "]" + *path;
        }
    }
    for (const auto& [name, member] : value.AsStructure()) {
        if (auto path = FindNonFiniteFloat(member, depth + 1, found)) {
            return path->empty() || path->front() == '[' ? name + *path : name + "." + *path;
        }
    }
    return std::nullopt;
}

} // namespace

DynamicStructure LoadJsonFile(const std::string& filepath)
{
    bool holdsObject = false;
    return LoadJsonFile(filepath, holdsObject);
}

DynamicStructure LoadJsonFile(const std::string& filepath, bool& holdsObject)
{
    holdsObject = false;
    std::string text;
    if (!ReadTextFile(filepath, text)) {
        return DynamicStructure();
    }
    std::string failure;
    DynamicStructure value = ConvertJsonText(text, failure, holdsObject);
    if (!failure.empty()) {
        Error::TriggerError(__FILE__, __LINE__, "gwDataError: Was unable to parse json file: %s\n\tbecause: %s",
                            filepath.c_str(), failure.c_str());
    }
    return value;
}

DynamicStructure ParseJsonText(const std::string& jsonText)
{
    std::string failure;
    bool isObject = false;
    DynamicStructure value = ConvertJsonText(jsonText, failure, isObject);
    if (!failure.empty()) {
        LogInternal(2, "gwDataWarning: Json text was not parsed because: %s", failure.c_str());
    }
    return value;
}

bool MakeJsonText(const DynamicStructure& data, bool prettyPrint, std::string& text, std::string& problem)
{
    gwImplementation::SetPrettyTextForm(prettyPrint);
    text.clear();
    float nonFinite = 0.0f;
    if (const std::optional<std::string> path = FindNonFiniteFloat(data, 0, nonFinite)) {
        problem = (path->empty() ? std::string("the value") : "the member \"" + *path + "\"") + " holds " +
                  (std::isnan(nonFinite) ? "nan" : nonFinite > 0 ? "inf" : "-inf") + ", which JSON cannot hold";
        return false;
    }
    std::ostringstream stream;
    stream << data << "\n";
    // Whatever else the reader would refuse, a string that is not UTF-8 say.
    if (!nlohmann::json::accept(stream.str())) {
        problem = "its text would not load back as JSON";
        return false;
    }
    text = stream.str();
    return true;
}

bool SaveJsonFile(const std::string& filepath, const DynamicStructure& data, bool prettyPrint)
{
    std::string text;
    std::string problem;
    if (!MakeJsonText(data, prettyPrint, text, problem)) {
        Error::TriggerError(__FILE__, __LINE__,
                            "gwDataError: Was unable to save json file \"%s\" because %s; the file was left as it was.",
                            filepath.c_str(), problem.c_str());
        return false;
    }
    std::ofstream file(filepath, std::ios::out | std::ios::trunc);
    if (!file.is_open()) {
        Error::TriggerError(__FILE__, __LINE__, "gwDataError: Was unable to open file \"%s\" for writing.",
                            filepath.c_str());
        return false;
    }
    errno = 0;
    file << text;
    file.close();
    if (file.fail()) {
        // A full disk or a lost device: the file on disk is not the value.
        Error::TriggerError(__FILE__, __LINE__, "gwDataError: Was unable to write file \"%s\".\n\tbecause: %s",
                            filepath.c_str(), ErrnoToString(errno).c_str());
        return false;
    }
    return true;
}

} // namespace Grellwick::Core
