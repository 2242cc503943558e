#include "platform/testing/temp_root.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace velmor::testing {
namespace {

std::string makeTempFolder(const std::string& parent) {
    std::string pattern = parent + "/velmor-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed under " + parent + ": " + std::strerror(errno));
    return pattern;
}

struct RunFolders {
    std::string run, root, home;
    RunFolders() {
        const char* tmp = std::getenv("TMPDIR");
        run = makeTempFolder(tmp && *tmp ? tmp : "/tmp");
        root = run + "/root";
        home = run + "/home";
        ::mkdir(root.c_str(), 0755);
        ::mkdir(home.c_str(), 0755);
        ::setenv("VELMOR_SYSTEM_ROOT", root.c_str(), 1);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (run + "/runtime").c_str(), 1);
        ::mkdir((run + "/runtime").c_str(), 0700);
    }
    ~RunFolders() {
        std::error_code ec;
        std::filesystem::remove_all(run, ec);
    }
};

RunFolders& folders() {
    static RunFolders f;
    return f;
}

// Set the environment before any test (or static initializer of a test) looks at it.
const bool kInstalled = (folders(), true);

}  // namespace

const std::string& runFolder() { return folders().run; }
const std::string& systemRoot() { return folders().root; }
const std::string& homeFolder() { return folders().home; }

TempDir::TempDir() : mPath(makeTempFolder(folders().run)) {}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(mPath, ec);
}

}  // namespace velmor::testing
