#pragma once
// Test programs never write outside a temporary folder. Linking velmor_testsupport gives every
// test program a private folder whose "root" and "home" subfolders stand for the system root
// (VELMOR_SYSTEM_ROOT) and the home folder (HOME) for the whole run; it is removed at exit.
// TempDir gives a test its own scratch folder beneath it.
#include <string>

namespace velmor::testing {

// The run's private folder, its system root and its home folder.
const std::string& runFolder();
const std::string& systemRoot();
const std::string& homeFolder();

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return mPath; }
    std::string file(const std::string& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};

}  // namespace velmor::testing
