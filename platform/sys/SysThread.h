#pragma once
// System threads: create, join, detach, identify and sleep.
#include <cstdint>
#include <pthread.h>

namespace velmor::sys {

using ThreadHandle = pthread_t;

bool createThread(ThreadHandle& handle, void* (*entry)(void*), void* argument);
void joinThread(ThreadHandle handle);
void detachThread(ThreadHandle handle);
ThreadHandle currentThread();
bool sameThread(ThreadHandle a, ThreadHandle b);
uintptr_t threadId(ThreadHandle handle);

// One nanosleep; an interruption by a signal ends it early.
void sleepMilliseconds(unsigned int milliseconds);

}  // namespace velmor::sys
