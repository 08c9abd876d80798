/*
 * Turns shader files into text for the compiler. ReadShaderText loads a file whole and checks that
 * bytes above 127 appear only inside comments. IncludedShaderText maps an include name either to a
 * built-in prelude or to such a file. PreprocessShaderSource scans the including text once and
 * replaces each directive with the named text, placed between two #line directives. The included
 * text goes into the output while the search for directives goes on in the original text, so an
 * include inside an included text is never expanded.
 */
#include "kel/graphics/kel_shader_source.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_file_system.h"
#include "grellwick/core/gw_logger.h"
#include "grellwick/core/gw_string.h"
#include "kel/graphics/implementation/kely_shader_api.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string_view>

namespace Kelvane::Graphics {

namespace {

// This is matched together with its opening quote, and the name runs from the end of it to the
// next quote.
constexpr std::string_view kIncludeOpener = "#include \"";

size_t CountLineBreaks(const std::string& text, size_t begin, size_t end)
{
    return static_cast<size_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(begin),
        text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
}

// Comments may hold any text (names with accents, for one); GLSL code itself
// is plain ASCII.
bool HasHighByteOutsideComments(const std::string& text)
{
    enum class Scope { Code, LineComment, BlockComment };
    Scope scope = Scope::Code;
    for (size_t index = 0; index < text.size(); ++index) {
        const char byte = text[index];
        const char next = index + 1 < text.size() ? text[index + 1] : '\0';
        switch (scope) {
        case Scope::Code:
            if (byte == '/' && (next == '/' || next == '*')) {
                scope = next == '/' ? Scope::LineComment : Scope::BlockComment;
                ++index;
            }
            else if (static_cast<unsigned char>(byte) > 127) {
                return true;
            }
            break;
        case Scope::LineComment:
            // A line comment ends at its line break, and that break is read as code again.
            scope = byte == '\n' ? Scope::Code : scope;
            break;
        case Scope::BlockComment:
            if (byte == '*' && next == '/') {
                scope = Scope::Code;
                ++index;
            }
            break;
        }
    }
    return false;
}

} // namespace

std::string ReadShaderText(const std::string& fileName)
{
    std::ifstream file(fileName, std::ios::binary);
    if (!file) {
        return {};
    }
    // The file is read in binary mode, so line breaks reach the compiler and the line counting as
    // they are in the file.
    std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (HasHighByteOutsideComments(text)) {
        Grellwick::Core::Error::TriggerError(__FILE__, __LINE__,
            "gwCastingError: Value is outside the range of the following cast.");
    }
    return text;
}

std::string IncludedShaderText(const std::string& includeName)
{
    // These two checks come before the data-path test, so these names need not lie in the data
    // folder. find matches them anywhere in the name, with any path in front.
    if (includeName.find("kel_shader_api.vert") != std::string::npos) {
        return kelImplementation::VertexShaderPrelude();
    }
    if (includeName.find("kel_shader_api.frag") != std::string::npos) {
        return kelImplementation::FragmentShaderPrelude();
    }
    // Shader files come with the data, and so do the names they include.
    if (const std::string problem = Grellwick::Core::FindDataPathProblem(includeName); !problem.empty()) {
        Grellwick::Core::Error::TriggerError(__FILE__, __LINE__, "kelDataError: Shader include \"%s\" is refused: it %s.",
            includeName.c_str(), problem.c_str());
        return {};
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
    // This counts the directives. Each directive's count becomes the second number of the #line
    // that resumes the including text.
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
        // This also counts line breaks inside the directive's own span, in case the name runs over
        // lines, so later directives keep the right number.
        lineBreaksBefore += CountLineBreaks(text, directive, copiedUpTo);
        directive = text.find(kIncludeOpener, copiedUpTo);
    }
    // This copies the rest of the text. When a missing closing quote ends the loop early, the rest
    // is kept unexpanded.
    output.append(text, copiedUpTo, std::string::npos);
    return output;
}

} // namespace Kelvane::Graphics
