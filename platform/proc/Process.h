#pragma once
// Child processes for the installer: started with fork and execve from an argument vector (no
// shell, no search path), standard input and output on pipes, optionally under other user and
// group ids; the pipes are served concurrently, and exits are awaited through pidfd.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform::proc {

// Exit code of a child that could not be set up or run its program.
inline constexpr int kCannotRun = 71;
// What a run reports for a child ended by a signal.
inline constexpr int kEndedBySignal = 129;

// Which ids to apply in the child: 1 user id (setuid), 2 real group id, 4 effective user id,
// 8 effective group id.
struct Identity {
    uint32_t flags = 0;
    uint32_t uid = 0;
    uint32_t euid = 0;
    uint32_t gid = 0;
    uint32_t egid = 0;
};

// Lays the texts, each with its zero byte, one after another in buffer and points one entry of
// pointers at each, followed by a null entry; both are cleared first.
void formVector(const std::vector<std::string>& texts, std::vector<char>& buffer, std::vector<char*>& pointers);

// Entries of this process's environment whose names are in the list, in the environment's order.
std::vector<std::string> filteredEnvironment(const std::vector<std::string>& names);

// Starts arguments[0] with arguments as its argument vector and exactly the given environment.
// stdinWrite and stdoutRead receive the parent's ends of the two pipes; standard error is shared.
// The child ends with kCannotRun when any change of identity, descriptor or the exec fails.
// -1 when nothing could be started.
pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            const Identity* identity, int& stdinWrite, int& stdoutRead);

// Feeds the input and collects the output at the same time, so a child that writes much before it
// has read all its input cannot block either side. Closes both descriptors. Output is appended in
// chunks of at most chunkSize bytes. With shieldBrokenPipe, a write to a child that has stopped
// reading fails with EPIPE instead of raising SIGPIPE; the signal's disposition is not touched.
// True when everything was written and the output was read to its end.
bool exchange(int stdinWrite, const unsigned char* input, size_t inputLength, int stdoutRead,
              std::vector<unsigned char>* output, bool shieldBrokenPipe, size_t chunkSize = 16384);

// waitpid without options, repeated when interrupted; -1 when waiting failed, else the child's
// exit status, or kEndedBySignal.
int waitForExit(pid_t pid);

// Waits until the process exits (any process, not only a child). secondsLimit <= 0: no limit.
// True when it exited or does not exist; false on time-out or error.
bool waitWhileExists(pid_t pid, int secondsLimit);

}  // namespace platform::proc
