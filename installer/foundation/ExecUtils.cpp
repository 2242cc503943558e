#include "installer/foundation/ExecUtils.h"

#include <unistd.h>

#include "platform/proc/Process.h"

namespace {

// The only variables a child inherits; the system root goes along so that children of an
// installer working on another root work on that root too.
const std::vector<std::string>& PassedVariables() {
    static const std::vector<std::string> names{"__CF_USER_TEXT_ENCODING", "SECURITYSESSIONID", "VELMOR_SYSTEM_ROOT"};
    return names;
}

const size_t kReadBufferSize = 16384;

}  // namespace

void ExecUtils::FormExecArgv(const std::vector<std::string>& arguments, std::vector<char>& buffer,
                             std::vector<char*>& argv) {
    platform::proc::formVector(arguments, buffer, argv);
}

pid_t ExecUtils::OpenExecutable(const std::vector<std::string>& arguments, const ExecId* id, int& writeFd,
                                int& readFd) {
    if (arguments.empty()) return -1;
    if (id && ::geteuid() != 0) return -1;
    platform::proc::Identity identity;
    if (id) identity = {id->flags, id->uid, id->euid, id->gid, id->egid};
    return platform::proc::spawn(arguments, platform::proc::filteredEnvironment(PassedVariables()),
                                 id ? &identity : nullptr, writeFd, readFd);
}

pid_t ExecUtils::OpenExecutable(const std::vector<std::string>& arguments, int& writeFd, int& readFd) {
    return OpenExecutable(arguments, nullptr, writeFd, readFd);
}

int ExecUtils::RunExecutable(const std::vector<std::string>& arguments, const ExecId* id, const void* input,
                             size_t inputLength, std::vector<unsigned char>* output, bool& ioError,
                             bool ignoreBrokenPipe) {
    ioError = false;
    int writeFd = -1, readFd = -1;
    pid_t pid = OpenExecutable(arguments, id, writeFd, readFd);
    if (pid < 0) return platform::proc::kCannotRun;
    // Input and output move together, so neither side can block the other on a full pipe.
    bool complete = platform::proc::exchange(writeFd, static_cast<const unsigned char*>(input), input ? inputLength : 0,
                                             readFd, output, ignoreBrokenPipe, kReadBufferSize);
    if (!complete) ioError = true;
    int code = platform::proc::waitForExit(pid);
    return code < 0 ? platform::proc::kCannotRun : code;
}

int ExecUtils::RunExecutable(const std::vector<std::string>& arguments, const void* input, size_t inputLength,
                             std::vector<unsigned char>* output, bool& ioError, bool ignoreBrokenPipe) {
    return RunExecutable(arguments, nullptr, input, inputLength, output, ioError, ignoreBrokenPipe);
}

bool ExecUtils::WaitWhileProcessExists(pid_t pid, int secondsLimit) {
    if (pid == ::getpid()) return false;
    return platform::proc::waitWhileExists(pid, secondsLimit);
}
