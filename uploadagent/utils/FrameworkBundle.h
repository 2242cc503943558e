#pragma once
// Loads a framework (a shared library) from the system's frameworks folder by name and hands out
// the addresses of its functions and data by symbol name.
#include <string>

namespace Dlv {

class NFBFrameworkBundle {
public:
    // "System.framework" is the system's C library; any other name is a file in the frameworks
    // folder (the local domain's, from the folder table) or in the folder given. Failure throws
    // std::runtime_error "unable to load bundle".
    explicit NFBFrameworkBundle(const std::string& name);
    NFBFrameworkBundle(const std::string& name, const std::string& folder);
    NFBFrameworkBundle(const NFBFrameworkBundle&) = delete;
    NFBFrameworkBundle& operator=(const NFBFrameworkBundle&) = delete;
    virtual ~NFBFrameworkBundle();

    void* GetFunctionPointer(const std::string& symbol) const;
    void* GetDataPointer(const std::string& symbol) const;

    // The local domain's frameworks folder.
    static std::string FrameworksFolder();

private:
    void* mHandle = nullptr;
};

}  // namespace Dlv
