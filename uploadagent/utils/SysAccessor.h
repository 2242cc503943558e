#pragma once
// A fixed set of the system library's functions, looked up by name at run time.
#include <semaphore.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

#include "uploadagent/utils/FrameworkBundle.h"

namespace Dlv {

class NFBSysAccessor {
public:
    // Throws "unable to load bundle" or "missing symbol".
    NFBSysAccessor();
    // The same table from another framework (used to check the all-or-nothing lookup).
    NFBSysAccessor(const std::string& bundleName, const std::string& folder);
    NFBSysAccessor(const NFBSysAccessor&) = delete;
    NFBSysAccessor& operator=(const NFBSysAccessor&) = delete;
    virtual ~NFBSysAccessor();

    int Ioctl(int descriptor, unsigned long request, void* argument) const;
    sem_t* SemOpen(const char* name, int flags, uint16_t mode, unsigned int value) const;
    int SemClose(sem_t* semaphore) const;
    int SemUnlink(const char* name) const;

    static constexpr int kEntryCount = 22;
    static const char* const kEntryNames[kEntryCount];

private:
    void fill();

    std::unique_ptr<NFBFrameworkBundle> mBundle;
    void* mEntries[kEntryCount] = {};
};

class GlobalNFBSysAccessor : public NFBSysAccessor {
public:
    static GlobalNFBSysAccessor* Instance();

private:
    GlobalNFBSysAccessor() = default;
};

}  // namespace Dlv
