#include "platform/sys/SysThread.h"

#include <ctime>

namespace velmor::sys {

bool createThread(ThreadHandle& handle, void* (*entry)(void*), void* argument)
{
    return pthread_create(&handle, nullptr, entry, argument) == 0;
}

void joinThread(ThreadHandle handle)
{
    pthread_join(handle, nullptr);
}

void detachThread(ThreadHandle handle)
{
    pthread_detach(handle);
}

ThreadHandle currentThread()
{
    return pthread_self();
}

bool sameThread(ThreadHandle a, ThreadHandle b)
{
    return pthread_equal(a, b) != 0;
}

uintptr_t threadId(ThreadHandle handle)
{
    return uintptr_t(handle);
}

void sleepMilliseconds(unsigned int milliseconds)
{
    timespec ts{};
    ts.tv_sec = time_t(milliseconds / 1000);
    ts.tv_nsec = long(milliseconds % 1000) * 1000000L;
    nanosleep(&ts, nullptr);
}

}  // namespace velmor::sys
