#include "kel/graphics/kel_shader_source.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_logger.h"
#include "grellwick/core/gw_string.h"
#include "kel/graphics/implementation/kely_shader_api.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string_view>

namespace Kelvane::Graphics {

namespace {

constexpr std::string_view kIncludeOpener = "#include \"";

size_t CountLineBreaks(const std::string& text, size_t begin, size_t end)
{
    return static_cast<size_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(begin),
        text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
}

} // namespace

std::string ReadShaderText(const std::string& fileName)
{
    std::ifstream file(fileName, std::ios::binary);
    if (!file) {
        return {};
    }
    std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const bool hasHighByte =
        std::any_of(text.begin(), text.end(), [](char byte) { return static_cast<unsigned char>(byte) > 127; });
    if (hasHighByte) {
        Grellwick::Core::Error::TriggerError(__FILE__, __LINE__,
            "gwCastingError: Value is outside the range of the following cast.");
    }
    return text;
}

std::string IncludedShaderText(const std::string& includeName)
{
    if (includeName.find("kel_shader_api.vert") != std::string::npos) {
        return kelImplementation::VertexShaderPrelude();
    }
    if (includeName.find("kel_shader_api.frag") != std::string::npos) {
        return kelImplementation::FragmentShaderPrelude();
    }
    std::string text = ReadShaderText(includeName);
    if (text.empty()) {
        Grellwick::Core::LogInternal(2, "kelWarning: The shader include \"%s\" gave no text.\n", includeName.c_str());
    }
    return text;
}

std::string PreprocessShaderSource(const std::string& text)
{
    size_t directive = text.find(kIncludeOpener);
    if (directive == std::string::npos) {
        return text;
    }
    std::string output;
    size_t copiedUpTo = 0;
    size_t lineBreaksBefore = 0; // in the including text, up to copiedUpTo
    int ordinal = 0;
    while (directive != std::string::npos) {
        const size_t nameStart = directive + kIncludeOpener.size();
        // The name has at least one character, so the closing quote is looked for behind the first.
        const size_t nameEnd = text.find('"', nameStart + 1);
        if (nameEnd == std::string::npos) {
            Grellwick::Core::Error::TriggerError(__FILE__, __LINE__,
                "Could not #include from the shader, no end quote found.");
            break;
        }
        ++ordinal;
        output.append(text, copiedUpTo, directive - copiedUpTo);
        lineBreaksBefore += CountLineBreaks(text, copiedUpTo, directive);
        output += "#line 0 1\n";
        output += IncludedShaderText(text.substr(nameStart, nameEnd - nameStart));
        // A text without a final line break would swallow the directive below.
        if (output.back() != '\n') {
            output += '\n';
        }
        // The line of the directive, whose remainder follows.
        output += Grellwick::Core::FormatString("#line %zu %d\n", lineBreaksBefore + 1, ordinal).GetText();
        copiedUpTo = nameEnd + 1;
        lineBreaksBefore += CountLineBreaks(text, directive, copiedUpTo);
        directive = text.find(kIncludeOpener, copiedUpTo);
    }
    output.append(text, copiedUpTo, std::string::npos);
    return output;
}

} // namespace Kelvane::Graphics
