/*
 * POSIX helpers with no shared state: whole files are read and written through raw descriptors,
 * random bytes come from getrandom, outside text is cleaned for logging, and a secret prefix is
 * compared without an early exit.
 */
#include "source/core/services/service_helpers.h"

#include <cctype>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Corvanix::Core::Services {

namespace {

constexpr int kVersionMajor = 0;
constexpr int kVersionMinor = 1;
constexpr int kVersionPatch = 0;
constexpr const char* kBuildSuffix = "";

// Owner read and write only.
constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;

} // namespace

std::string GetVersionString()
{
    // The three fixed parts are joined with dots on each call, giving "0.1.0" plus the suffix.
    return std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "." + std::to_string(kVersionPatch) +
           kBuildSuffix;
}

std::string LoadFileContents(const std::string& path, bool trim)
{
    // O_CLOEXEC keeps the descriptor from passing to any program started by exec.
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return std::string();
    }
    // A folder opens but cannot be read: it gives what was read, nothing.
    std::string contents;
    char buffer[4096];
    ssize_t count = 0;
    // The loop ends at end of file (0) or on an error (-1); either way the bytes read so far are
    // kept.
    while ((count = ::read(file, buffer, sizeof(buffer))) > 0) {
        contents.append(buffer, static_cast<size_t>(count));
    }
    ::close(file);
    if (trim) {
        // The cast to unsigned char matters, because isspace on a negative char value is
        // undefined.
        while (!contents.empty() && std::isspace(static_cast<unsigned char>(contents.back())) != 0) {
            contents.pop_back();
        }
    }
    return contents;
}

// The limit counts kept bytes, not input bytes: "a\nbc" with longest 2 gives "ab". Bytes of 0x80
// and above are kept, so a multi-byte character can be cut in its middle.
std::string PrintableText(const std::string& text, size_t longest)
{
    std::string printable;
    for (const char character : text) {
        if (printable.size() == longest) {
            break;
        }
        const unsigned char byte = static_cast<unsigned char>(character);
        if (byte >= 0x20 && byte != 0x7F) {
            printable += character;
        }
    }
    return printable;
}

bool SaveFileContents(const std::string& path, const std::string& contents)
{
    // O_TRUNC empties an existing file first; the mode given here applies only when the file is
    // created.
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kOwnerOnly);
    if (file < 0) {
        return false;
    }
    // A file that existed before keeps no wider access than a new one.
    bool written = ::fchmod(file, kOwnerOnly) == 0;
    size_t offset = 0;
    while (written && offset < contents.size()) {
        // write may take fewer bytes than asked, so the offset advances by what it took and the
        // rest is sent again.
        const ssize_t count = ::write(file, contents.data() + offset, contents.size() - offset);
        if (count <= 0) {
            written = false;
            break;
        }
        offset += static_cast<size_t>(count);
    }
    // close is checked as well, since a write error can first show when the file is closed.
    return ::close(file) == 0 && written;
}

void DrawSecureBytes(uint8_t* bytes, size_t count)
{
    size_t filled = 0;
    while (filled < count) {
        // Only an interrupted call gives less; the rest is drawn again.
        const ssize_t drawn = ::getrandom(bytes + filled, count - filled, 0);
        if (drawn > 0) {
            filled += static_cast<size_t>(drawn);
        }
    }
}

// Only the sizes can end the check early. The loop always runs over the whole secret, so "abcX"
// with secret "abc" is true and "abX" is false after the same three steps.
bool StartsWithSecret(const std::string& text, const std::string& secret)
{
    if (secret.empty() || text.size() < secret.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (size_t index = 0; index < secret.size(); ++index) {
        difference |= static_cast<unsigned char>(text[index] ^ secret[index]);
    }
    return difference == 0;
}

} // namespace Corvanix::Core::Services
