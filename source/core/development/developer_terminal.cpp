/*
 * Runs the developer terminal's input and log: the ImGui input line hands submitted text to
 * SubmitInput, which trims and echoes it and passes it to ExecuteCommandLine with the process-wide
 * registry. ExecuteCommandLine finds the command by the first space-separated word, treats later
 * tokens as positional values unless they begin with "--", and lets the matching option definition
 * consume and convert its parameter tokens. The filled arguments are checked against the command's
 * usage lines before Execute runs; every failure becomes a terminal line instead. The log is a
 * bounded deque shared by AddLine, PrintMessage and DrawLines, with mScrollToBottom carrying a
 * scroll request from AddLine to the next draw.
 */
#include "source/core/development/developer_terminal.h"

#include "grellwick/core/gw_string.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>

namespace Corvanix::Core::Development {

namespace {

using Grellwick::Core::DynamicStructure;

constexpr char kOptionPrefix[] = "--";

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

DynamicStructure ConvertArgument(const std::string& token, TerminalArgumentType type)
{
    switch (type) {
    case TerminalArgumentType::Integer: return DynamicStructure(Grellwick::Core::FromString<int64>(token));
    case TerminalArgumentType::String: return DynamicStructure(token);
    case TerminalArgumentType::Float: return DynamicStructure(Grellwick::Core::FromString<float>(token));
    case TerminalArgumentType::Boolean: return DynamicStructure(Grellwick::Core::FromString<bool>(token));
    }
    return DynamicStructure();
}

// Tab and the arrow keys reach the input line's callback; there is no
// completion and no history behind them.
int IgnoreInputCallback(ImGuiInputTextCallbackData*) { return 0; }

} // namespace

std::vector<std::string> SplitStringBy(const std::string& input, const std::string& separators)
{
    std::vector<std::string> pieces;
    // Every character of the separator string splits on its own; a match
    // steps over that one character.
    size_t start = 0;
    while (start < input.size()) {
        // With no separator characters the whole input is one piece; an empty input gives no
        // pieces, as the loop never runs.
        const size_t separator = separators.empty() ? std::string::npos : input.find_first_of(separators, start);
        const size_t end = separator == std::string::npos ? input.size() : separator;
        // Adjacent separators give end == start and add nothing: "a  b" splits at 1, skips the
        // empty piece at 2, then takes "b" from 3 to the end.
        if (end > start) {
            pieces.push_back(input.substr(start, end - start));
        }
        if (separator == std::string::npos) {
            break;
        }
        start = separator + 1;
    }
    return pieces;
}

size_t OptionNameHash::operator()(const std::string& name) const
{
    // The standard 64-bit FNV offset basis and prime; each byte is XORed in before the multiply,
    // the 1a order.
    uint64 hash = 14695981039346656037ull;
    for (const unsigned char byte : name) {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    return static_cast<size_t>(hash);
}

TerminalArguments::TerminalArguments(std::string line) : options(8), commandLine(std::move(line))
{
    // Starts with 8 buckets; with a load factor of at most 1 the map rehashes only once it holds
    // more options than buckets.
    options.max_load_factor(1.0f);
}

TerminalCommand::TerminalCommand(std::string name, std::vector<std::string> usageLines,
                                 std::vector<TerminalOptionDefinition> optionDefinitions)
    : mName(std::move(name)), mUsageLines(std::move(usageLines)), mOptionDefinitions(std::move(optionDefinitions))
{
}

const TerminalOptionDefinition* TerminalCommand::FindOption(const std::string& name) const
{
    const auto found = std::find_if(mOptionDefinitions.begin(), mOptionDefinitions.end(),
                                    [&](const TerminalOptionDefinition& option) { return option.name == name; });
    return found != mOptionDefinitions.end() ? &*found : nullptr;
}

bool TerminalCommand::MatchesUsage(const TerminalCommand& command, const TerminalArguments& arguments)
{
    if (command.mUsageLines.empty()) {
        return true;
    }
    return std::any_of(command.mUsageLines.begin(), command.mUsageLines.end(), [&](const std::string& usage) {
        size_t positionalParameters = 0;
        // Usage tokens that are neither "--" options nor "<" parameters, such as the command's own
        // name, add nothing to the check.
        for (const std::string& token : SplitStringBy(usage, " ")) {
            if (StartsWith(token, kOptionPrefix)) {
                // Stripping "--" gives the same key ExecuteCommandLine stores the option under.
                if (arguments.options.count(token.substr(2)) == 0) {
                    return false;
                }
            }
            else if (StartsWith(token, "<")) {
                ++positionalParameters;
            }
        }
        return arguments.positionalValues.size() >= positionalParameters;
    });
}

TerminalCommandRegistry& DeveloperTerminal::GetCommandRegistry()
{
    // A function-local static, built on the first call and shared by every caller after it.
    static TerminalCommandRegistry registry;
    return registry;
}

void DeveloperTerminal::Toggle()
{
    mOpen = !mOpen;
    if (mOpen) {
        mFocusRequest = true;
    }
}

void DeveloperTerminal::AddLine(const std::string& line)
{
    // Bounded, so a long session or a chatty command cannot grow the log
    // without end.
    if (mLines.size() >= kMaximumLines) {
        mLines.pop_front();
    }
    mLines.push_back(line);
    if (mAutoScroll) {
        // Consumed by the next DrawLines, which scrolls to the newest line once.
        mScrollToBottom = true;
    }
}

void DeveloperTerminal::PrintMessage(const char* format, ...)
{
    // One byte more than the message length for the terminator: vsnprintf writes at most 2047
    // characters plus it into the 2048 bytes.
    char buffer[kMaximumMessageLength + 1] = {};
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    AddLine(buffer);
}

void DeveloperTerminal::ExecuteCommandLine(const TerminalCommandRegistry& registry, const std::string& line)
{
    // Typed text only ever fills a %s: it is never a format of its own.
    std::vector<std::string> split = SplitStringBy(line, " ");
    if (split.empty()) {
        PrintMessage("There was no command to run.");
        return;
    }
    // A deque so options can take their parameter tokens from the front as the loop goes.
    std::deque<std::string> tokens(split.begin(), split.end());
    const std::string name = tokens.front();
    tokens.pop_front();
    const auto found = std::find_if(registry.begin(), registry.end(),
                                    [&](const TerminalCommand* command) { return command->GetName() == name; });
    if (found == registry.end()) {
        PrintMessage("Command '%s' was not found.", name.c_str());
        PrintMessage("    use 'help' for a list of available commands.");
        PrintMessage("    or 'help <command>' for additional information.");
        return;
    }
    TerminalCommand& command = **found;
    TerminalArguments arguments(line);
    while (!tokens.empty()) {
        const std::string token = tokens.front();
        tokens.pop_front();
        // Anything else is positional, wherever it stands among the options, and is kept as a
        // String.
        if (!StartsWith(token, kOptionPrefix)) {
            arguments.positionalValues.emplace_back(token);
            continue;
        }
        const std::string optionName = token.substr(2);
        const TerminalOptionDefinition* option = command.FindOption(optionName);
        if (option == nullptr) {
            PrintMessage("Unknown option '%s' for command '%s'.", optionName.c_str(), name.c_str());
            PrintMessage("    Use 'help %s' for additional information.", name.c_str());
            return;
        }
        // operator[] creates the entry before reading, so an option with no parameters is still
        // present for MatchesUsage; a repeated option appends its values after the earlier ones.
        if (!ReadOptionParameters(*option, tokens, arguments.options[optionName])) {
            // ReadOptionParameters has already printed why; the command does not run.
            return;
        }
    }
    if (TerminalCommand::MatchesUsage(command, arguments)) {
        command.Execute(arguments);
        return;
    }
    PrintMessage("Incorrect calling format for command '%s'.", name.c_str());
    PrintMessage("    use 'help %s' for additional information.", name.c_str());
}

bool DeveloperTerminal::ReadOptionParameters(const TerminalOptionDefinition& option, std::deque<std::string>& tokens,
                                             TerminalArguments::OptionValues& values)
{
    // Each parameter takes exactly the next token in definition order, even one that begins with
    // "--".
    for (const TerminalParameterDefinition& parameter : option.parameters) {
        if (tokens.empty()) {
            PrintMessage("Syntax of command incorrect, not enough parameters.");
            return false;
        }
        values.emplace_back(parameter.name, ConvertArgument(tokens.front(), parameter.type));
        tokens.pop_front();
    }
    return true;
}

void DeveloperTerminal::Draw()
{
    ImGui::SetNextWindowSize(ImVec2(780.0f, 340.0f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowPos(ImVec2(10.0f, 10.0f), ImGuiCond_FirstUseEver);
    // Every frame: the window is collapsed exactly while the terminal is closed.
    ImGui::SetNextWindowCollapsed(!mOpen);
    if (ImGui::Begin("Developer Terminal")) {
        DrawLines();
        DrawInputLine();
    }
    ImGui::End();
}

void DeveloperTerminal::DrawLines()
{
    // Reserves the separator and input line below; the negative child height fills all but that
    // much.
    const float footerHeight = ImGui::GetStyle().ItemSpacing.y + ImGui::GetFrameHeightWithSpacing();
    ImGui::BeginChild("ScrollingRegion", ImVec2(0.0f, -footerHeight), false, ImGuiWindowFlags_HorizontalScrollbar);
    if (ImGui::BeginPopupContextWindow()) {
        if (ImGui::Selectable("Clear")) {
            mLines.clear();
            mScrollToBottom = true;
        }
        ImGui::EndPopup();
    }
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4.0f, 1.0f));
    for (const std::string& line : mLines) {
        // Case-sensitive and anywhere in the line, so "no errors found" is drawn red too.
        const bool isError = line.find("error") != std::string::npos;
        ImGui::PushStyleColor(ImGuiCol_Text, isError ? ImVec4(1.0f, 0.4f, 0.4f, 1.0f) : ImVec4(1.0f, 1.0f, 1.0f, 1.0f));
        ImGui::TextUnformatted(line.c_str(), line.c_str() + line.size());
        ImGui::PopStyleColor();
    }
    if (mScrollToBottom) {
        ImGui::SetScrollHereY(1.0f);
    }
    // Cleared every frame so one request scrolls only once, not on every later frame.
    mScrollToBottom = false;
    ImGui::PopStyleVar();
    ImGui::EndChild();
    ImGui::Separator();
}

void DeveloperTerminal::DrawInputLine()
{
    const ImGuiInputTextFlags flags =
        ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackCompletion | ImGuiInputTextFlags_CallbackHistory;
    if (ImGui::InputText("Input", mInput, kInputBufferSize, flags, IgnoreInputCallback)) {
        SubmitInput();
        ImGui::SetItemDefaultFocus();
        // Puts the keyboard back on the input line just submitted, so the next command can be
        // typed at once.
        ImGui::SetKeyboardFocusHere(-1);
        mFocusRequest = false;
        return;
    }
    ImGui::SetItemDefaultFocus();
    if (mFocusRequest) {
        mFocusRequest = false;
        ImGui::SetKeyboardFocusHere(-1);
    }
}

void DeveloperTerminal::SubmitInput()
{
    std::string input = mInput;
    // Trims trailing spaces only; for an all-space line find_last_not_of gives npos, npos + 1
    // wraps to 0, and erase(0) leaves it empty.
    input.erase(input.find_last_not_of(' ') + 1);
    if (!input.empty()) {
        AddLine("dev$ " + input);
        ExecuteCommandLine(GetCommandRegistry(), input);
    }
    // The buffer is cleared even when nothing ran.
    mInput[0] = '\0';
}

DeveloperTerminal& TheDeveloperTerminal()
{
    static DeveloperTerminal terminal;
    return terminal;
}

} // namespace Corvanix::Core::Development
