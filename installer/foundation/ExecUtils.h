#pragma once
// Runs system tools and other installers as child processes: an argument vector (the first entry
// is the program's path; no search path), pipes on standard input and output, optionally other
// user and group ids, and a wait for the exit.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

class ExecUtils {
public:
    struct ExecId {
        // 1 user id (setuid), 2 real group id, 4 effective user id, 8 effective group id.
        uint32_t flags;
        uint32_t uid;
        uint32_t euid;
        uint32_t gid;
        uint32_t egid;
    };

    static void FormExecArgv(const std::vector<std::string>& arguments, std::vector<char>& buffer,
                             std::vector<char*>& argv);

    // The child's pid, or -1. writeFd is the child's standard input, readFd its standard output.
    static pid_t OpenExecutable(const std::vector<std::string>& arguments, const ExecId* id, int& writeFd, int& readFd);
    static pid_t OpenExecutable(const std::vector<std::string>& arguments, int& writeFd, int& readFd);

    // Starts, feeds, drains and waits; the child's exit code, 71 when it could not be started or
    // waited for, 129 when a signal ended it. Output is appended to *output when given.
    static int RunExecutable(const std::vector<std::string>& arguments, const ExecId* id, const void* input,
                             size_t inputLength, std::vector<unsigned char>* output, bool& ioError,
                             bool ignoreBrokenPipe);
    static int RunExecutable(const std::vector<std::string>& arguments, const void* input, size_t inputLength,
                             std::vector<unsigned char>* output, bool& ioError, bool ignoreBrokenPipe);

    // Waits for any process to end; secondsLimit <= 0 waits without limit. False for this process's
    // own id, on time-out or on error.
    static bool WaitWhileProcessExists(pid_t pid, int secondsLimit);
};
