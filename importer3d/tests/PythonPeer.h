#pragma once
// Runs a script under Debian's python3 (which has numpy) and returns what it printed.
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/temp_root.h"

namespace meshport_test {

inline bool runPython(const std::string& script, std::string& out) {
    velmor::testing::TempDir dir;
    std::string path = dir.file("peer.py");
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    std::fputs(script.c_str(), f);
    std::fclose(f);
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        char* const argv[] = {const_cast<char*>("/usr/bin/python3"), const_cast<char*>(path.c_str()), nullptr};
        execv(argv[0], argv);
        _exit(127);
    }
    close(fds[1]);
    char buf[4096];
    ssize_t n;
    out.clear();
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline std::vector<double> numbers(const std::string& text) {
    std::istringstream in(text);
    std::vector<double> v;
    double d;
    while (in >> d) v.push_back(d);
    return v;
}

}  // namespace meshport_test
