#pragma once
// The developer terminal: the developer overlay's scrolling log of lines and
// the input line that runs typed commands against a registry of terminal
// commands. A command names its usage lines (for example "cmd <target>
// --fast": <...> is a positional parameter, --... a required option) and the
// options it accepts with their typed parameters; the parser checks a line
// against them and prints what is wrong as terminal lines. Nothing registers
// a command yet: the registry is the extension point for developer commands.
// Main thread only; Draw runs inside an ImGui frame.

#include "grellwick/core/gw_dynamic_structure.h"

#include <cstdarg>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Corvanix::Core::Development {

// Pieces of the input between separator characters (any character of
// separators splits); empty pieces are never produced.
std::vector<std::string> SplitStringBy(const std::string& input, const std::string& separators);

// Any other value converts to Nil.
enum class TerminalArgumentType : int { Integer = 0, String = 1, Float = 2, Boolean = 3 };

struct TerminalParameterDefinition {
    std::string name;
    TerminalArgumentType type = TerminalArgumentType::String;
};

struct TerminalOptionDefinition {
    // Without the leading "--".
    std::string name;
    std::vector<TerminalParameterDefinition> parameters;
};

// 64-bit FNV-1a over the bytes of an option name.
struct OptionNameHash {
    size_t operator()(const std::string& name) const;
};

struct TerminalArguments {
    using OptionValues = std::vector<std::pair<std::string, Grellwick::Core::DynamicStructure>>;

    explicit TerminalArguments(std::string line);

    // Each a String.
    std::vector<Grellwick::Core::DynamicStructure> positionalValues;
    // Option name -> (parameter name, converted value) in definition order.
    std::unordered_map<std::string, OptionValues, OptionNameHash> options;
    std::string commandLine;
};

class TerminalCommand {
public:
    TerminalCommand(std::string name, std::vector<std::string> usageLines,
                    std::vector<TerminalOptionDefinition> optionDefinitions);
    virtual ~TerminalCommand() = default;

    virtual void Execute(const TerminalArguments& arguments) = 0;

    // True when the command has no usage line, or when for one of its lines
    // every required option was given and there are at least as many
    // positional values as positional parameters.
    static bool MatchesUsage(const TerminalCommand& command, const TerminalArguments& arguments);

    const std::string& GetName() const { return mName; }
    const std::vector<std::string>& GetUsageLines() const { return mUsageLines; }
    // Null when the command has no option of that name.
    const TerminalOptionDefinition* FindOption(const std::string& name) const;

private:
    std::string mName;
    std::vector<std::string> mUsageLines;
    std::vector<TerminalOptionDefinition> mOptionDefinitions;
};

// Searched in list order; the commands belong to whoever added them.
using TerminalCommandRegistry = std::vector<TerminalCommand*>;

class DeveloperTerminal {
public:
    static constexpr size_t kInputBufferSize = 2048;
    // Longer formatted messages are cut to this many characters.
    static constexpr size_t kMaximumMessageLength = kInputBufferSize - 1;
    // The oldest lines go once the log holds this many.
    static constexpr size_t kMaximumLines = 1000;

    // The process-wide (and so far empty) registry the input line runs against.
    static TerminalCommandRegistry& GetCommandRegistry();

    // Opens or closes the window; opening asks for the input line's focus.
    void Toggle();
    // The ImGui window, every frame while the overlay is shown.
    void Draw();

    void AddLine(const std::string& line);
    void PrintMessage(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Parses one command line and runs its command, or prints why not.
    void ExecuteCommandLine(const TerminalCommandRegistry& registry, const std::string& line);

    bool IsOpen() const { return mOpen; }
    const std::deque<std::string>& GetLines() const { return mLines; }

private:
    void DrawLines();
    void DrawInputLine();
    void SubmitInput();
    bool ReadOptionParameters(const TerminalOptionDefinition& option, std::deque<std::string>& tokens,
                              TerminalArguments::OptionValues& values);

    char mInput[kInputBufferSize] = {};
    std::deque<std::string> mLines;
    bool mAutoScroll = true;
    bool mScrollToBottom = true;
    bool mOpen = false;
    bool mFocusRequest = false;
};

// The one terminal of the developer overlay.
DeveloperTerminal& TheDeveloperTerminal();

} // namespace Corvanix::Core::Development
