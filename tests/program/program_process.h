#pragma once
// The game program run as a player or an operator runs it: a process of its
// own in a working folder, with the environment the test gives it, its output
// kept in "program_output.txt" of that folder. Everything the child needs is prepared before the fork, so
// that the child only changes folder, redirects its output and starts the
// program (the test process may have threads).

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace ProgramTest {

// Polls until the condition holds; false when the bound passed first (a
// safety net against hangs, not a timing assertion).
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class ProgramProcess {
public:
    // Starts the program with the arguments (the program path first) in the
    // working folder. The environment is the test's, with the given
    // variables set or replaced.
    ProgramProcess(const std::vector<std::string>& arguments, const std::filesystem::path& workFolder,
                   const std::map<std::string, std::string>& variables)
        : mOutputPath(workFolder / "program_output.txt")
    {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            if (variables.find(text.substr(0, text.find('='))) == variables.end()) {
                environment.push_back(text);
            }
        }
        for (const auto& [name, value] : variables) {
            environment.push_back(name + "=" + value);
        }
        std::vector<char*> argumentPointers = Pointers(arguments);
        std::vector<char*> environmentPointers = Pointers(environment);
        const std::string folder = workFolder.string();
        const std::string output = mOutputPath.string();

        mChild = fork();
        if (mChild == 0) {
            const int file = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (chdir(folder.c_str()) != 0 || file < 0 || dup2(file, STDOUT_FILENO) < 0 || dup2(file, STDERR_FILENO) < 0) {
                _exit(126);
            }
            execve(argumentPointers[0], argumentPointers.data(), environmentPointers.data());
            _exit(127);
        }
    }
    ~ProgramProcess()
    {
        if (mChild > 0 && !mEnded) {
            kill(mChild, SIGKILL);
            waitpid(mChild, nullptr, 0);
        }
    }
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    pid_t Id() const { return mChild; }
    void Signal(int signal) const { kill(mChild, signal); }

    // The exit code, 128 + the signal when a signal ended it, -1 when it had
    // not ended within the bound.
    int WaitForExit(std::chrono::milliseconds bound)
    {
        int status = 0;
        mEnded = WaitFor([&] { return waitpid(mChild, &status, WNOHANG) == mChild; }, bound);
        if (!mEnded) {
            return -1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // What the program wrote to its standard output and error.
    std::string Output() const
    {
        std::ifstream file(mOutputPath, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

private:
    static std::vector<char*> Pointers(const std::vector<std::string>& texts)
    {
        std::vector<char*> pointers;
        for (const std::string& text : texts) {
            pointers.push_back(const_cast<char*>(text.c_str()));
        }
        pointers.push_back(nullptr);
        return pointers;
    }

    std::filesystem::path mOutputPath;
    pid_t mChild = -1;
    bool mEnded = false;
};

} // namespace ProgramTest
