#include "platform/sys/Mutex.h"

#include <cerrno>
#include <sched.h>

namespace velmor::sys {

bool MutexAttributes::init(bool recursive)
{
    if (mValid)
        destroy();
    if (pthread_mutexattr_init(&mAttr) != 0)
        return false;
    if (recursive && pthread_mutexattr_settype(&mAttr, PTHREAD_MUTEX_RECURSIVE) != 0) {
        pthread_mutexattr_destroy(&mAttr);
        return false;
    }
    mValid = true;
    return true;
}

void MutexAttributes::destroy()
{
    if (mValid)
        pthread_mutexattr_destroy(&mAttr);
    mValid = false;
}

bool Mutex::init(const MutexAttributes* attributes)
{
    return pthread_mutex_init(&mMutex, attributes ? attributes->native() : nullptr) == 0;
}

void Mutex::destroy()
{
    pthread_mutex_destroy(&mMutex);
}

bool Mutex::lock()
{
    return pthread_mutex_lock(&mMutex) == 0;
}

bool Mutex::tryLock()
{
    return pthread_mutex_trylock(&mMutex) == 0;
}

bool Mutex::unlock()
{
    return pthread_mutex_unlock(&mMutex) == 0;
}

bool Condition::init()
{
    return pthread_cond_init(&mCond, nullptr) == 0;
}

void Condition::destroy()
{
    while (pthread_cond_destroy(&mCond) == EBUSY) {
        pthread_cond_broadcast(&mCond);
        sched_yield();
    }
}

void Condition::wait(Mutex& mutex)
{
    pthread_cond_wait(&mCond, &mutex.mMutex);
}

void Condition::broadcast()
{
    pthread_cond_broadcast(&mCond);
}

}  // namespace velmor::sys
