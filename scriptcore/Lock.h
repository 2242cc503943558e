#pragma once
// Recursive locks, the global lock table of multi-threaded mode, and reference counters.
#include <cstdint>

#include "platform/sys/Atomic.h"
#include "scriptcore/Heap.h"

namespace velmor::sys {
class Mutex;
}

namespace QzCore {

class Lock : public Heap {
public:
    Lock();
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    void acquire();
    void release();

private:
    velmor::sys::Mutex* mMutex;
};

// The library's global record.
struct Globals {
    // The 14 numbered locks; null while the library is single-threaded.
    Lock* mLocks = nullptr;

    static Globals* get() { return &sGlobals; }
    static Globals sGlobals;
};

// Holds numbered global lock `index` for its lifetime; does nothing while single-threaded.
class CoreCritical {
public:
    static constexpr int kLockCount = 14;

    explicit CoreCritical(int index);
    ~CoreCritical();
    CoreCritical(const CoreCritical&) = delete;
    CoreCritical& operator=(const CoreCritical&) = delete;

    // Creates the lock table once.
    static void setMultiThreaded();

private:
    Lock* mLock;
};

}  // namespace QzCore

// Add or subtract 1 and return the new value; atomic only once the lock table exists.
inline int32_t QzAtomicInc(int32_t* value)
{
    if (QzCore::Globals::sGlobals.mLocks)
        return velmor::sys::atomicAdd32(value, 1);
    return ++*value;
}

inline int32_t QzAtomicDec(int32_t* value)
{
    if (QzCore::Globals::sGlobals.mLocks)
        return velmor::sys::atomicAdd32(value, -1);
    return --*value;
}

void QzLocksSetup(bool start);
