/*
 * Formats error reports and routes them from one shared state that is built on first use. Each
 * report records its file and line. While throw-on-error is on, a report is passed to the built-in
 * exceptional handler, which throws. Otherwise the report is written as a block on the "ERROR" log
 * channel, the log file is saved, and each registered handler is called in order of registration.
 */
#include "grellwick/core/gw_error.h"

#include "grellwick/core/gw_logger.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Grellwick::Core {

namespace {

// glibc offers two strerror_r forms; these overloads accept whichever this
// build declares.
[[maybe_unused]] const char* ErrnoText(int result, const char* buffer) { return result == 0 ? buffer : "Unknown error"; }
// The XSI form returns 0 and fills the buffer, as handled above. The GNU form returns the text
// itself, which need not point into the buffer, so it is used as it stands.
[[maybe_unused]] const char* ErrnoText(const char* result, const char*) { return result; }

} // namespace

std::string ErrnoToString(int errorNumber)
{
    char buffer[1024] = {};
    // Overload resolution picks the matching ErrnoText from strerror_r's return type. The zeroed
    // buffer stays terminated even if nothing is written.
    return ErrnoText(strerror_r(errorNumber, buffer, sizeof(buffer)), buffer);
}

namespace Error {

namespace {

constexpr size_t kMessageBufferSize = 4096;

struct ErrorState {
    std::vector<ErrorHandlerInterface*> handlers;
    bool throwOnError = false;
    std::string lastErrorFile;
    int lastErrorLine = 0;
    gwImplementation::ExceptionalErrorHandler exceptionalHandler;
};

ErrorState& State()
{
    // A function-local static is constructed on its first call, so a handler added from another
    // static's constructor still finds a built state.
    static ErrorState state;
    return state;
}

} // namespace

void TriggerErrorV(const char* file, int line, const char* format, va_list arguments)
{
    char message[kMessageBufferSize] = {};
    // vsnprintf writes at most 4095 characters plus the terminator, so a longer message is cut,
    // not overflowed. It consumes the va_list.
    vsnprintf(message, sizeof(message), format, arguments);
    ReportErrorCondition(file != nullptr ? file : "unknown file", line, message);
}

void TriggerError(const char* file, int line, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    TriggerErrorV(file, line, format, arguments);
    va_end(arguments);
}

void TriggerErrorUnknownFile(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    TriggerErrorV("unknown file", 0, format, arguments);
    va_end(arguments);
}

void ReportErrorCondition(const std::string& file, int line, const std::string& message)
{
    ErrorState& state = State();
    // The location is stored before either path runs, so it is set even when the report throws.
    state.lastErrorLine = line;
    state.lastErrorFile = file;

    if (state.throwOnError) {
        // The exception leaves this function and skips both the log and the handlers.
        state.exceptionalHandler.OnErrorFired(message);
        return;
    }

    Logger& logger = Logger::Instance();
    logger.SetChannelLevel("ERROR", 2);
    logger.BeginEntry();
    logger.SetChannel("ERROR");
    logger.SetLevel(1);
    logger << "\n\n----- Error Condition Triggered -----\n"
           << "FILE: " << file << "[" << line << "]\n"
           << "MESSAGE: " << message << "\n"
           << "----- Error Condition Triggered -----\n";
    logger.EndEntry();
    // Saving here puts the report on disk before any handler runs.
    logger.SaveLogFile();

    // A handler may unregister itself while being told, so walk a copy.
    const std::vector<ErrorHandlerInterface*> handlers = state.handlers;
    for (ErrorHandlerInterface* handler : handlers) {
        handler->OnErrorFired(message);
    }
}

// Duplicates are not checked, so a handler added twice is told twice.
void AddErrorHandler(ErrorHandlerInterface* handler) { State().handlers.push_back(handler); }

void RemoveErrorHandler(ErrorHandlerInterface* handler)
{
    std::vector<ErrorHandlerInterface*>& handlers = State().handlers;
    handlers.erase(std::remove(handlers.begin(), handlers.end(), handler), handlers.end());
}

void EnableThrowOnError() { State().throwOnError = true; }
void DisableThrowOnError() { State().throwOnError = false; }

const std::string& GetLastErrorFile() { return State().lastErrorFile; }
int GetLastErrorLine() { return State().lastErrorLine; }

} // namespace Error
} // namespace Grellwick::Core

namespace Grellwick::gwImplementation {

// Only the message travels with the exception; the place is read back through GetLastErrorFile and
// GetLastErrorLine.
void ExceptionalErrorHandler::OnErrorFired(const std::string& message) { throw ErroredException(message); }

} // namespace Grellwick::gwImplementation
