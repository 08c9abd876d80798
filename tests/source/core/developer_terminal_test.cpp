// The developer terminal's parser and messages, string splitting and its
// built-in self-check, and the bounds of the terminal's log.
#include "source/core/development/developer_terminal.h"
#include "source/core/development/split_string_by_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Corvanix::Core::Development::DeveloperTerminal;
using Corvanix::Core::Development::SplitStringBy;
using Corvanix::Core::Development::TerminalArgumentType;
using Corvanix::Core::Development::TerminalArguments;
using Corvanix::Core::Development::TerminalCommand;
using Corvanix::Core::Development::TerminalCommandRegistry;
using Corvanix::Core::Development::TerminalOptionDefinition;
using Lines = std::vector<std::string>;

// Each character of the separator text is a split point on its own, so ",;" splits at either one;
// runs of separators, and input made only of them, give no empty pieces, and an empty separator
// text leaves the whole input as one piece.
TEST(SplitStringByTest, DropsEmptyPiecesAndSplitsAtEverySeparatorCharacter)
{
    struct Case {
        std::string input, separators;
        Lines expected;
    };
    const Case cases[] = {
        {"hello world", " ", {"hello", "world"}},
        {"    hello  world   ", " ", {"hello", "world"}},
        {"", " ", {}},
        {"      ", " ", {}},
        {"no-separator", " ", {"no-separator"}},
        {"a b", "", {"a b"}},
        {"a,b;c", ",;", {"a", "b", "c"}},
        {",;a;,", ",;", {"a"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE("\"" + test.input + "\" by \"" + test.separators + "\"");
        EXPECT_EQ(SplitStringBy(test.input, test.separators), test.expected);
    }
}

TEST(SplitStringByTest, TheBuiltInSelfCheckPassesAllItsExpectationsOnce)
{
    Corvanix::Core::Development::SplitStringByTest check;
    EXPECT_TRUE(check.RunAndReport());
    // The counts describe only the latest run: the later check of 0 shows they start again with
    // each RunAndReport instead of adding up.
    EXPECT_EQ(check.GetCheckCount(), 23u) << "8 counts and 15 pieces";
    EXPECT_EQ(check.GetFailureCount(), 0u);
    // The cases are used up: a second run checks nothing.
    EXPECT_TRUE(check.RunAndReport());
    EXPECT_EQ(check.GetCheckCount(), 0u);
}

// Records its calls; its usage line is "cmd <target> --fast".
class RecordingCommand : public TerminalCommand {
public:
    // Only the usage line makes a positional value and "fast" required. "slow" takes an Integer
    // then a String, and "mix" takes a Float, a Boolean and a type value 7 outside the named ones,
    // which shows how an unknown parameter type converts. Neither "slow" nor "mix" is needed for a
    // call.
    RecordingCommand()
        : TerminalCommand("cmd", {"cmd <target> --fast"},
                          {{"fast", {}},
                           {"slow", {{"count", TerminalArgumentType::Integer}, {"label", TerminalArgumentType::String}}},
                           {"mix",
                            {{"ratio", TerminalArgumentType::Float},
                             {"on", TerminalArgumentType::Boolean},
                             {"odd", static_cast<TerminalArgumentType>(7)}}}})
    {
    }

    // Each call's arguments are kept, so the tests can count calls and inspect the converted
    // values. The tests clear calls between cases.
    void Execute(const TerminalArguments& arguments) override { calls.push_back(arguments); }

    std::vector<TerminalArguments> calls;
};

// Each Run uses a fresh DeveloperTerminal, so the returned lines are only the ones that line
// produced. mCommand is declared before mRegistry, so it is constructed before the registry is
// built from its address, and it is destroyed after the registry.
class TerminalCommandTest : public testing::Test {
protected:
    Lines Run(const std::string& line)
    {
        DeveloperTerminal terminal;
        terminal.ExecuteCommandLine(mRegistry, line);
        // The terminal's lines are copied into a Lines vector so EXPECT_EQ can compare them with
        // the expected lists, whatever container GetLines returns.
        return {terminal.GetLines().begin(), terminal.GetLines().end()};
    }

    RecordingCommand mCommand;
    TerminalCommandRegistry mRegistry{&mCommand};
};

TEST_F(TerminalCommandTest, LinesRunOrPrintWhyNot)
{
    const Lines notFound = {"Command 'other' was not found.", "    use 'help' for a list of available commands.",
                            "    or 'help <command>' for additional information."};
    const Lines incorrect = {"Incorrect calling format for command 'cmd'.",
                             "    use 'help cmd' for additional information."};
    const Lines unknownOption = {"Unknown option 'quick' for command 'cmd'.",
                                 "    Use 'help cmd' for additional information."};
    const Lines notEnough = {"Syntax of command incorrect, not enough parameters."};
    struct Case {
        std::string line;
        bool runs;
        Lines printed;
    };
    // Command names match case-sensitively, so "CMD" is not found, while leading, trailing and
    // repeated spaces are ignored. "--slow 3" fails because slow has two parameters: 3 fills count
    // and nothing is left for label.
    const Case cases[] = {
        {"cmd x --fast", true, {}},
        {"  cmd   x  --fast  ", true, {}},
        {"cmd --fast x extra", true, {}},      // extra positional values are allowed
        {"cmd x --fast --slow 3 three", true, {}}, // options the usage line does not name are allowed
        {"cmd --fast", false, incorrect},       // the positional parameter is missing
        {"cmd x", false, incorrect},            // the required option is missing
        {"cmd x --quick", false, unknownOption},
        {"cmd x --fast --slow 3", false, notEnough},
        {"other x --fast", false, notFound},
        {"CMD x --fast", false, {"Command 'CMD' was not found.", notFound[1], notFound[2]}},
        {"", false, {"There was no command to run."}},
        {"     ", false, {"There was no command to run."}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE("\"" + test.line + "\"");
        // Clearing before each case makes the call count checked below cover only this line.
        mCommand.calls.clear();
        EXPECT_EQ(Run(test.line), test.printed);
        EXPECT_EQ(mCommand.calls.size(), test.runs ? 1u : 0u);
    }
}

TEST_F(TerminalCommandTest, ArgumentsArriveConvertedByTheirParameterTypes)
{
    // Trace: "first" is positional and "--fast" takes nothing. "--slow" consumes 42 and label, and
    // "--mix" consumes 2.5, 1 and anything. "second" is then positional again, so positional
    // values may follow options once their parameters are used up.
    Run("cmd first --fast --slow 42 label --mix 2.5 1 anything second");
    ASSERT_EQ(mCommand.calls.size(), 1u);
    const TerminalArguments& arguments = mCommand.calls.front();
    EXPECT_EQ(arguments.commandLine, "cmd first --fast --slow 42 label --mix 2.5 1 anything second");
    ASSERT_EQ(arguments.positionalValues.size(), 2u);
    EXPECT_EQ(arguments.positionalValues[0].AsString(), "first");
    EXPECT_EQ(arguments.positionalValues[1].AsString(), "second");
    // A parameterless option is present as a key with an empty value list, so at() finds it even
    // though it carries no values.
    EXPECT_TRUE(arguments.options.at("fast").empty());

    const TerminalArguments::OptionValues& slow = arguments.options.at("slow");
    ASSERT_EQ(slow.size(), 2u);
    // Each option's values pair the parameter name with its converted value, in the order the
    // option declares its parameters.
    EXPECT_EQ(slow[0].first, "count");
    EXPECT_TRUE(slow[0].second.IsInteger());
    EXPECT_EQ(slow[0].second.AsInteger(), 42);
    EXPECT_EQ(slow[1].second.AsString(), "label");

    const TerminalArguments::OptionValues& mix = arguments.options.at("mix");
    ASSERT_EQ(mix.size(), 3u);
    EXPECT_TRUE(mix[0].second.IsFloat());
    EXPECT_FLOAT_EQ(mix[0].second.AsFloat(), 2.5f);
    EXPECT_TRUE(mix[1].second.IsBoolean());
    // The text "1" converts to Boolean true.
    EXPECT_TRUE(mix[1].second.AsBoolean());
    EXPECT_TRUE(mix[2].second.IsNil()) << "an unknown parameter type gives Nil";
}

TEST(DeveloperTerminalTest, TypedTextIsNeverAFormat)
{
    DeveloperTerminal terminal;
    // An empty registry makes any typed text an unknown command. The not-found line must show the
    // conversion specifiers literally, which holds only if the typed text is inserted as an
    // argument and never used as the format.
    terminal.ExecuteCommandLine({}, "%s%n%p%x");
    ASSERT_FALSE(terminal.GetLines().empty());
    EXPECT_EQ(terminal.GetLines().front(), "Command '%s%n%p%x' was not found.");
}

TEST(DeveloperTerminalTest, LongMessagesAreCutAndTheLogKeepsTheNewestLines)
{
    DeveloperTerminal terminal;
    const std::string longText(5000, 'x');
    // PrintMessage takes a printf-style format, and the 5000-character argument comes out cut to
    // exactly kMaximumMessageLength.
    terminal.PrintMessage("%s", longText.c_str());
    EXPECT_EQ(terminal.GetLines().back().size(), DeveloperTerminal::kMaximumMessageLength);

    for (size_t index = 0; index < DeveloperTerminal::kMaximumLines + 10; ++index) {
        terminal.AddLine("line " + std::to_string(index));
    }
    EXPECT_EQ(terminal.GetLines().size(), DeveloperTerminal::kMaximumLines);
    EXPECT_EQ(terminal.GetLines().front(), "line 10");
    EXPECT_EQ(terminal.GetLines().back(), "line " + std::to_string(DeveloperTerminal::kMaximumLines + 9));
}

TEST(DeveloperTerminalTest, TogglingOpensAndCloses)
{
    DeveloperTerminal terminal;
    EXPECT_FALSE(terminal.IsOpen());
    terminal.Toggle();
    EXPECT_TRUE(terminal.IsOpen());
    terminal.Toggle();
    EXPECT_FALSE(terminal.IsOpen());
}

TEST(DeveloperTerminalTest, TheProcessWideRegistryStartsEmpty)
{
    // The registry returned here is static and shared by the whole process. The tests above pass
    // their own registry, so none of them adds to it.
    EXPECT_TRUE(DeveloperTerminal::GetCommandRegistry().empty());
}

} // namespace
