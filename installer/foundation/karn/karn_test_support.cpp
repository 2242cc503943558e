#include "installer/foundation/karn/karn_test_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace karntest {

void KarnRootTest::SetUp() {
    if (const char* saved = std::getenv("VELMOR_SYSTEM_ROOT")) mSavedRoot = saved;
    mRoot = std::make_unique<velmor::testing::TempDir>();
    ::setenv("VELMOR_SYSTEM_ROOT", mRoot->path().c_str(), 1);
}

void KarnRootTest::TearDown() {
    ::setenv("VELMOR_SYSTEM_ROOT", mSavedRoot.c_str(), 1);
    mRoot.reset();
}

ProcessResult run(const std::vector<std::string>& argv, const std::string& input) {
    ProcessResult result;
    int toChild[2], fromChild[2];
    if (::pipe(toChild) != 0) return result;
    if (::pipe(fromChild) != 0) {
        ::close(toChild[0]);
        ::close(toChild[1]);
        return result;
    }
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(toChild[0], 0);
        ::dup2(fromChild[1], 1);
        ::dup2(fromChild[1], 2);
        ::close(toChild[1]);
        ::close(fromChild[0]);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    if (pid > 0 && !input.empty()) {
        ssize_t written = ::write(toChild[1], input.data(), input.size());
        (void)written;
    }
    ::close(toChild[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fromChild[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, size_t(n));
    ::close(fromChild[0]);
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

std::string sqlite(const std::string& db, const std::string& sql) {
    ProcessResult r = run({"sqlite3", "-batch", db}, sql + "\n");
    EXPECT_EQ(r.exitCode, 0) << sql;
    return r.out;
}

bool isRoot() { return ::geteuid() == 0; }

void KarnRootTest::provideFolderUnlessRoot() {
    if (!isRoot()) std::filesystem::create_directories(dbFolder());
}

Texts texts(char const** list) {
    Texts out;
    for (char const** p = list; p && *p; ++p) out.emplace_back(*p);
    return out;
}

}  // namespace karntest
