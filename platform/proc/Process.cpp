#include "platform/proc/Process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform::proc {

namespace {

// Argument and environment texts laid out before fork: the child may not allocate.
struct Vector {
    std::vector<char> bytes;
    std::vector<char*> pointers;
    explicit Vector(const std::vector<std::string>& texts) { formVector(texts, bytes, pointers); }
};

void closeQuietly(int fd) {
    if (fd >= 0) ::close(fd);
}

// Keeps pipe ends away from descriptors 0 to 2, so placing them there cannot clobber one another.
bool liftAboveStandard(int& fd) {
    if (fd > 2) return true;
    int lifted = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (lifted < 0) return false;
    ::close(fd);
    fd = lifted;
    return true;
}

[[noreturn]] void fail() { ::_exit(kCannotRun); }

// Every change is checked; a child that cannot take the identity asked for must not run.
void applyIdentity(const Identity& id) {
    if (::geteuid() != 0) return;
    if (id.flags & 1) {
        // A new user keeps none of root's supplementary groups.
        gid_t group = (id.flags & 2) ? id.gid : (id.flags & 8) ? id.egid : ::getegid();
        if (::setgroups(1, &group) != 0) fail();
    }
    if (id.flags & 2) {
        gid_t remembered = ::getegid();
        if (::setgid(id.gid) != 0 || ::getgid() != id.gid) fail();
        if (::setegid(remembered) != 0 || ::getegid() != remembered) fail();
    }
    if (id.flags & 8) {
        if (::setegid(id.egid) != 0 || ::getegid() != id.egid) fail();
    }
    if (id.flags & 1) {
        if (::setuid(id.uid) != 0 || ::getuid() != id.uid) fail();
    }
    if ((id.flags & 4) && ::geteuid() == 0) {
        if (::seteuid(id.euid) != 0 || ::geteuid() != id.euid) fail();
    }
}

void placeOn(int fd, int target) {
    if (::dup2(fd, target) < 0) fail();
    ::close(fd);
}

}  // namespace

void formVector(const std::vector<std::string>& texts, std::vector<char>& buffer, std::vector<char*>& pointers) {
    buffer.clear();
    pointers.clear();
    size_t total = 0;
    for (const auto& text : texts) total += text.size() + 1;
    buffer.reserve(total);
    std::vector<size_t> offsets;
    offsets.reserve(texts.size());
    for (const auto& text : texts) {
        offsets.push_back(buffer.size());
        buffer.insert(buffer.end(), text.begin(), text.end());
        buffer.push_back('\0');
    }
    for (size_t offset : offsets) pointers.push_back(buffer.data() + offset);
    pointers.push_back(nullptr);
}

std::vector<std::string> filteredEnvironment(const std::vector<std::string>& names) {
    std::vector<std::string> result;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string text(*entry);
        std::string name = text.substr(0, text.find('='));
        for (const auto& wanted : names) {
            if (name == wanted) {
                result.push_back(text);
                break;
            }
        }
    }
    return result;
}

pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            const Identity* identity, int& stdinWrite, int& stdoutRead) {
    if (arguments.empty()) return -1;
    Vector argv(arguments);
    Vector envp(environment);
    int input[2];
    int output[2];
    if (::pipe2(input, O_CLOEXEC) != 0) return -1;
    if (::pipe2(output, O_CLOEXEC) != 0) {
        closeQuietly(input[0]);
        closeQuietly(input[1]);
        return -1;
    }
    auto closeAll = [&] {
        for (int fd : {input[0], input[1], output[0], output[1]}) closeQuietly(fd);
    };
    for (int* fd : {&input[0], &input[1], &output[0], &output[1]}) {
        if (!liftAboveStandard(*fd)) {
            closeAll();
            return -1;
        }
    }
    pid_t pid = ::fork();
    if (pid < 0) {
        closeAll();
        return -1;
    }
    if (pid == 0) {
        // The child starts with default signal handling whatever the installer set for itself.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        if (identity) applyIdentity(*identity);
        ::close(input[1]);
        ::close(output[0]);
        placeOn(input[0], 0);
        placeOn(output[1], 1);
        // Descriptors the installer opened elsewhere without close-on-exec stay out of the child.
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        ::execve(argv.pointers[0], argv.pointers.data(), envp.pointers.data());
        fail();
    }
    ::close(input[0]);
    ::close(output[1]);
    stdinWrite = input[1];
    stdoutRead = output[0];
    return pid;
}

namespace {

// Blocks SIGPIPE for the calling thread only; a SIGPIPE raised meanwhile is taken off again.
class BrokenPipeShield {
public:
    explicit BrokenPipeShield(bool active) : mActive(active) {
        if (!mActive) return;
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        mWasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe, &mPrevious);
    }
    ~BrokenPipeShield() {
        if (!mActive) return;
        sigset_t pending;
        sigpending(&pending);
        if (!mWasPending && sigismember(&pending, SIGPIPE) == 1) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            timespec zero{0, 0};
            while (sigtimedwait(&pipe, nullptr, &zero) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &mPrevious, nullptr);
    }
    BrokenPipeShield(const BrokenPipeShield&) = delete;
    BrokenPipeShield& operator=(const BrokenPipeShield&) = delete;

private:
    bool mActive;
    bool mWasPending = false;
    sigset_t mPrevious;
};

}  // namespace

bool exchange(int stdinWrite, const unsigned char* input, size_t inputLength, int stdoutRead,
              std::vector<unsigned char>* output, bool shieldBrokenPipe, size_t chunkSize) {
    BrokenPipeShield shield(shieldBrokenPipe);
    bool complete = true;
    size_t written = 0;
    if (!input || inputLength == 0) {
        closeQuietly(stdinWrite);
        stdinWrite = -1;
    } else {
        ::fcntl(stdinWrite, F_SETFL, ::fcntl(stdinWrite, F_GETFL) | O_NONBLOCK);
    }
    std::vector<unsigned char> chunk(chunkSize ? chunkSize : 16384);
    while (stdinWrite >= 0 || stdoutRead >= 0) {
        pollfd fds[2];
        nfds_t count = 0;
        int writeSlot = -1, readSlot = -1;
        if (stdinWrite >= 0) {
            writeSlot = int(count);
            fds[count++] = {stdinWrite, POLLOUT, 0};
        }
        if (stdoutRead >= 0) {
            readSlot = int(count);
            fds[count++] = {stdoutRead, POLLIN, 0};
        }
        if (::poll(fds, count, -1) < 0) {
            if (errno == EINTR) continue;
            complete = false;
            break;
        }
        if (writeSlot >= 0 && fds[writeSlot].revents) {
            ssize_t n = ::write(stdinWrite, input + written, inputLength - written);
            if (n > 0) written += size_t(n);
            bool retry = n < 0 && (errno == EINTR || errno == EAGAIN);
            if ((n <= 0 && !retry) || written == inputLength) {
                if (written < inputLength) complete = false;
                closeQuietly(stdinWrite);
                stdinWrite = -1;
            }
        }
        if (readSlot >= 0 && fds[readSlot].revents) {
            ssize_t n = ::read(stdoutRead, chunk.data(), chunk.size());
            if (n > 0) {
                if (output) output->insert(output->end(), chunk.begin(), chunk.begin() + n);
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                if (n < 0) complete = false;
                closeQuietly(stdoutRead);
                stdoutRead = -1;
            }
        }
    }
    closeQuietly(stdinWrite);
    closeQuietly(stdoutRead);
    return complete;
}

int waitForExit(pid_t pid) {
    int status = 0;
    pid_t result;
    do {
        result = ::waitpid(pid, &status, 0);
    } while (result < 0 && errno == EINTR);
    if (result != pid) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return kEndedBySignal;
}

bool waitWhileExists(pid_t pid, int secondsLimit) {
    if (pid <= 0) return false;
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    auto remainingMs = [&]() -> int {
        if (secondsLimit <= 0) return -1;
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        long long elapsed = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
        long long left = secondsLimit * 1000LL - elapsed;
        return left > 0 ? int(left) : 0;
    };
    int fd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0 && errno == ESRCH) return true;
    if (fd >= 0) {
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            int r = ::poll(&p, 1, remainingMs());
            if (r < 0 && errno == EINTR) continue;
            ::close(fd);
            return r == 1;
        }
    }
    // Kernels without pidfd: look for the process every 50 ms.
    for (;;) {
        if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
        int left = remainingMs();
        if (left == 0) return false;
        timespec pause{0, 50 * 1000000L};
        nanosleep(&pause, nullptr);
    }
}

}  // namespace platform::proc
