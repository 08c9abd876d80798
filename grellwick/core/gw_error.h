#pragma once
// The one way the system reports a broken precondition, a failed check or a
// bad data file. A report is logged as a block on the "ERROR" channel, the log
// file is saved, and every registered handler is told; what happens next is the
// handler's decision. With no handler the caller simply goes on, so every
// caller leaves its state usable after reporting.

#include <cstdarg>
#include <stdexcept>
#include <string>

namespace Grellwick::Core {

// The C library's text for an errno value.
std::string ErrnoToString(int errorNumber);

namespace Error {

class ErrorHandlerInterface {
public:
    virtual ~ErrorHandlerInterface() = default;
    virtual void OnErrorFired(const std::string& message) = 0;
};

// The message is formatted with printf rules into at most 4095 characters;
// a longer message is cut at that length.
void TriggerError(const char* file, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
void TriggerErrorV(const char* file, int line, const char* format, va_list arguments);
void TriggerErrorUnknownFile(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ReportErrorCondition(const std::string& file, int line, const std::string& message);

void AddErrorHandler(ErrorHandlerInterface* handler);
// Removes every registration of the handler; an unknown handler is ignored.
void RemoveErrorHandler(ErrorHandlerInterface* handler);

// While enabled, a report throws ErroredException instead of logging and
// calling the handlers. Used on the main thread around guarded work only.
void EnableThrowOnError();
void DisableThrowOnError();

const std::string& GetLastErrorFile();
int GetLastErrorLine();

} // namespace Error
} // namespace Grellwick::Core

namespace Grellwick::gwImplementation {

class ExceptionalErrorHandler : public Core::Error::ErrorHandlerInterface {
public:
    class ErroredException : public std::runtime_error {
    public:
        explicit ErroredException(const std::string& message) : std::runtime_error(message) {}
    };

    void OnErrorFired(const std::string& message) override;
};

} // namespace Grellwick::gwImplementation
