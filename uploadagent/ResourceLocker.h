#pragma once
// A named lock shared by all processes of the machine: a POSIX named semaphore that exists only
// while somebody holds the lock.
#include <semaphore.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace Dlv {

class GlobalNFBSysAccessor;

class LockPolicyInterface {
public:
    LockPolicyInterface() = default;
    LockPolicyInterface(const LockPolicyInterface&) = delete;
    LockPolicyInterface& operator=(const LockPolicyInterface&) = delete;
    virtual bool Lock() = 0;
    virtual bool Unlock(bool force) = 0;
    virtual bool IsLocked() = 0;
    virtual ~LockPolicyInterface() = default;
};

class resource_lock_fail : public std::runtime_error {
public:
    explicit resource_lock_fail(const std::string& resource)
        : std::runtime_error("A resource is already being locked"), mResource(resource) {}
    virtual const char* resource() const noexcept { return mResource.c_str(); }

private:
    std::string mResource;
};

class no_resource_lock : public std::runtime_error {
public:
    no_resource_lock() : std::runtime_error("This object is not locking an item"), mResource("Resource unknown") {}
    virtual const char* resource() const noexcept { return mResource.c_str(); }

private:
    std::string mResource;
};

class ResourceLocker : public LockPolicyInterface {
public:
    ResourceLocker(const std::string& resource, int32_t timeoutMs);
    ~ResourceLocker() override;
    bool Lock() override;
    bool Unlock(bool force) override;
    bool IsLocked() override;

    // The semaphore's name: "/" and the name's digest text, with '/' (which Linux forbids
    // inside a semaphore name) written as '_'.
    static std::string SemaphoreName(const std::string& resource);
    // The file whose advisory lock shows that the holder of the semaphore is alive.
    static std::string GuardPath(const std::string& resource);

    class ResourceLockerPlat;

private:
    std::unique_ptr<ResourceLockerPlat> mPlat;
};

}  // namespace Dlv
