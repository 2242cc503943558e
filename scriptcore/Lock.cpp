#include "scriptcore/Lock.h"

#include <cstring>

#include "platform/sys/Mutex.h"
#include "scriptcore/CoreInternal.h"
#include "scriptcore/LocalContext.h"

namespace QzCore {

Globals Globals::sGlobals;

Lock::Lock()
{
    mMutex = static_cast<velmor::sys::Mutex*>(Heap::operator new(sizeof(velmor::sys::Mutex)));
    std::memset(static_cast<void*>(mMutex), 0, sizeof(velmor::sys::Mutex));
    mMutex->init(lockMutexAttributes());
}

Lock::~Lock()
{
    mMutex->destroy();
    Heap::operator delete(mMutex);
}

void Lock::acquire()
{
    mMutex->lock();
}

void Lock::release()
{
    mMutex->unlock();
}

CoreCritical::CoreCritical(int index) : mLock(nullptr)
{
    Lock* table = Globals::get()->mLocks;
    if (table && index >= 0 && index < kLockCount) {
        mLock = &table[index];
        mLock->acquire();
    }
}

CoreCritical::~CoreCritical()
{
    if (mLock)
        mLock->release();
}

void CoreCritical::setMultiThreaded()
{
    Globals* globals = Globals::get();
    if (globals->mLocks)
        return;
    Lock* table = new Lock[kLockCount];
    globals->mLocks = table;
    Context::get()->mLocks = table;
}

}  // namespace QzCore

void QzLocksSetup(bool start)
{
    using namespace QzCore;
    if (start)
        return;
    Globals* globals = Globals::get();
    Lock* table = globals->mLocks;
    if (!table)
        return;
    globals->mLocks = nullptr;
    Context::get()->mLocks = nullptr;
    delete[] table;
}
