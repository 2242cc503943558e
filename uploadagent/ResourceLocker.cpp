#include "uploadagent/ResourceLocker.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "uploadagent/MD5Hash.h"
#include "uploadagent/utils/SysAccessor.h"

namespace Dlv {
namespace {

int64_t microseconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

}  // namespace

class ResourceLocker::ResourceLockerPlat {
public:
    ResourceLockerPlat(const std::string& resource, int32_t timeoutMs)
        : mSystem(GlobalNFBSysAccessor::Instance()), mResource(resource), mTimeout(timeoutMs) {}

    virtual ~ResourceLockerPlat() {
        if (IsLocked()) {
            try {
                Unlock(false);
            } catch (...) {
            }
        }
        releaseGuard();
    }

    bool Lock() {
        int64_t start = microseconds();
        if (IsLocked()) throw resource_lock_fail(mResource);
        int64_t deadline = start + int64_t(mTimeout) * 1000;
        int64_t now = start;
        do {
            if (attempt()) break;
            ::usleep(1000);
            now = microseconds();
        } while (now < deadline);
        return IsLocked();
    }

    bool Unlock(bool force) {
        if (!IsLocked() && !force) throw no_resource_lock();
        std::string name = ResourceLocker::SemaphoreName(mResource);
        if (mSystem->SemUnlink(name.c_str()) != 0) return false;
        if (IsLocked()) {
            mSystem->SemClose(mSemaphore);
            mSemaphore = SEM_FAILED;
        }
        releaseGuard();
        return true;
    }

    bool IsLocked() const { return mSemaphore != SEM_FAILED; }

private:
    // One try. Every holder keeps the guard file locked while it holds the semaphore, and the
    // system drops that lock when a process dies: a semaphore found while we hold the guard was
    // left by a dead agent and is removed, so a crash never blocks later runs.
    bool attempt() {
        std::string name = ResourceLocker::SemaphoreName(mResource);
        bool guarded = takeGuard();
        if (!guarded && mGuardFd >= 0) return false;  // a live holder, or one in the middle of a try
        mSemaphore = mSystem->SemOpen(name.c_str(), O_CREAT | O_EXCL, 0700, 1);
        if (mSemaphore == SEM_FAILED && errno == EEXIST && guarded) {
            mSystem->SemUnlink(name.c_str());
            mSemaphore = mSystem->SemOpen(name.c_str(), O_CREAT | O_EXCL, 0700, 1);
        }
        if (mSemaphore == SEM_FAILED) releaseGuard();
        return IsLocked();
    }

    // True when the guard is locked by us; a guard that cannot be opened at all (another user's
    // file) leaves mGuardFd at -1 and the semaphore alone decides.
    bool takeGuard() {
        if (mGuardFd < 0) {
            std::string path = ResourceLocker::GuardPath(mResource);
            mGuardFd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (mGuardFd < 0) return false;
        }
        return ::flock(mGuardFd, LOCK_EX | LOCK_NB) == 0;
    }

    void releaseGuard() {
        if (mGuardFd >= 0) {
            ::close(mGuardFd);
            mGuardFd = -1;
        }
    }

    GlobalNFBSysAccessor* mSystem;
    sem_t* mSemaphore = SEM_FAILED;
    std::string mResource;
    int32_t mTimeout;
    int mGuardFd = -1;
};

ResourceLocker::ResourceLocker(const std::string& resource, int32_t timeoutMs)
    : mPlat(std::make_unique<ResourceLockerPlat>(resource, timeoutMs)) {}

ResourceLocker::~ResourceLocker() = default;
bool ResourceLocker::Lock() { return mPlat->Lock(); }
bool ResourceLocker::Unlock(bool force) { return mPlat->Unlock(force); }
bool ResourceLocker::IsLocked() { return mPlat->IsLocked(); }

std::string ResourceLocker::SemaphoreName(const std::string& resource) {
    std::string digest = MD5Hash::GetMD5Base64(resource);
    for (char& c : digest)
        if (c == '/') c = '_';
    return "/" + digest;
}

std::string ResourceLocker::GuardPath(const std::string& resource) {
    // Beside the named semaphores themselves, so every agent of the machine sees the same file.
    return "/dev/shm/velmor-lock." + SemaphoreName(resource).substr(1);
}

}  // namespace Dlv
