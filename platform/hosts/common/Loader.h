#pragma once
// Loads a plug-in by its real path; the library stays mapped until the process ends, so calls
// after the plug-in's shutdown are still seen.
#include <string>

namespace hostkit {

class Plugin {
public:
    // Empty error() on success.
    explicit Plugin(const std::string& path);
    void* symbol(const char* name) const;
    bool loaded() const { return mHandle != nullptr; }
    const std::string& error() const { return mError; }
    const std::string& path() const { return mPath; }

private:
    void* mHandle = nullptr;
    std::string mPath, mError;
};

}  // namespace hostkit
