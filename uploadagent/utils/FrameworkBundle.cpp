#include "uploadagent/utils/FrameworkBundle.h"

#include <dlfcn.h>
#include <semaphore.h>

#include <stdexcept>

#include "platform/folders.h"
#include "uploadagent/utils/FileSystemUtils.h"

namespace Dlv {
namespace {

std::string systemLibraryPath() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&::sem_open), &info) == 0 || info.dli_fname == nullptr) return std::string();
    return info.dli_fname;
}

void* load(const std::string& path) {
    // Libraries are loaded by absolute path only, never searched for by bare name.
    if (path.empty() || path[0] != '/') throw std::runtime_error("unable to load bundle");
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) throw std::runtime_error("unable to load bundle");
    return handle;
}

}  // namespace

std::string NFBFrameworkBundle::FrameworksFolder() {
    auto folder = platform::specialFolder(platform::Domain::Local, platform::folder::Frameworks, true);
    return folder ? *folder : FileSystemUtils::ParentPath(systemLibraryPath());
}

NFBFrameworkBundle::NFBFrameworkBundle(const std::string& name) : NFBFrameworkBundle(name, FrameworksFolder()) {}

NFBFrameworkBundle::NFBFrameworkBundle(const std::string& name, const std::string& folder) {
    if (name.empty() || name.find('/') != std::string::npos || folder.empty())
        throw std::runtime_error("unable to load bundle");
    // The system framework is the C library itself, wherever the system keeps it.
    if (name == "System.framework" && folder == FrameworksFolder())
        mHandle = load(systemLibraryPath());
    else
        mHandle = load(FileSystemUtils::AppendPath(folder, name));
}

NFBFrameworkBundle::~NFBFrameworkBundle() {
    if (mHandle != nullptr) ::dlclose(mHandle);
}

void* NFBFrameworkBundle::GetFunctionPointer(const std::string& symbol) const {
    if (symbol.empty()) throw std::invalid_argument("GetFunctionPointer: no symbol name");
    return ::dlsym(mHandle, symbol.c_str());
}

void* NFBFrameworkBundle::GetDataPointer(const std::string& symbol) const {
    if (symbol.empty()) throw std::invalid_argument("GetDataPointer: no symbol name");
    return ::dlsym(mHandle, symbol.c_str());
}

}  // namespace Dlv
