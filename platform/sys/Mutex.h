#pragma once
// Mutexes and condition variables over POSIX threads.
#include <pthread.h>

namespace velmor::sys {

// Attributes shared by many mutexes; recursive ones may be locked again by their holder.
class MutexAttributes {
public:
    bool init(bool recursive);
    void destroy();
    const pthread_mutexattr_t* native() const { return mValid ? &mAttr : nullptr; }

private:
    pthread_mutexattr_t mAttr{};
    bool mValid = false;
};

// A mutex living in memory its owner provides; init and destroy are explicit so that the
// owner decides where it is allocated.
class Mutex {
public:
    bool init(const MutexAttributes* attributes);
    void destroy();
    bool lock();
    bool tryLock();
    bool unlock();

private:
    friend class Condition;
    pthread_mutex_t mMutex{};
};

class Condition {
public:
    bool init();
    // Destroys the condition, waking waiters for as long as the system reports it busy.
    void destroy();
    void wait(Mutex& mutex);
    void broadcast();

private:
    pthread_cond_t mCond{};
};

}  // namespace velmor::sys
