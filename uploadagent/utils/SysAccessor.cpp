#include "uploadagent/utils/SysAccessor.h"

#include <fcntl.h>

#include <stdexcept>

namespace Dlv {

const char* const NFBSysAccessor::kEntryNames[kEntryCount] = {
    "system", "getenv", "setenv", "unsetenv", "socket", "ioctl", "getprotobyname", "popen",
    "pclose", "fread", "fseek", "ftell", "ftok", "semget", "semop", "signal",
    "ualarm", "sem_open", "sem_close", "sem_unlink", "nice", "access"};

namespace {
enum { kIoctl = 5, kSemOpen = 17, kSemClose = 18, kSemUnlink = 19 };
}

NFBSysAccessor::NFBSysAccessor() : mBundle(std::make_unique<NFBFrameworkBundle>("System.framework")) { fill(); }

NFBSysAccessor::NFBSysAccessor(const std::string& bundleName, const std::string& folder)
    : mBundle(std::make_unique<NFBFrameworkBundle>(bundleName, folder)) {
    fill();
}

void NFBSysAccessor::fill() {
    for (int i = 0; i < kEntryCount; ++i) {
        mEntries[i] = mBundle->GetFunctionPointer(kEntryNames[i]);
        if (mEntries[i] == nullptr) {
            mBundle.reset();
            throw std::runtime_error("missing symbol");
        }
    }
}

NFBSysAccessor::~NFBSysAccessor() = default;

int NFBSysAccessor::Ioctl(int descriptor, unsigned long request, void* argument) const {
    return reinterpret_cast<int (*)(int, unsigned long, ...)>(mEntries[kIoctl])(descriptor, request, argument);
}

sem_t* NFBSysAccessor::SemOpen(const char* name, int flags, uint16_t mode, unsigned int value) const {
    return reinterpret_cast<sem_t* (*)(const char*, int, ...)>(mEntries[kSemOpen])(name, flags, unsigned(mode), value);
}

int NFBSysAccessor::SemClose(sem_t* semaphore) const {
    return reinterpret_cast<int (*)(sem_t*)>(mEntries[kSemClose])(semaphore);
}

int NFBSysAccessor::SemUnlink(const char* name) const {
    return reinterpret_cast<int (*)(const char*)>(mEntries[kSemUnlink])(name);
}

GlobalNFBSysAccessor* GlobalNFBSysAccessor::Instance() {
    static GlobalNFBSysAccessor instance;
    return &instance;
}

}  // namespace Dlv
