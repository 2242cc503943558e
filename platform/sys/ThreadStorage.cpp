#include "platform/sys/ThreadStorage.h"

#include <pthread.h>

namespace velmor::sys {

static_assert(sizeof(pthread_key_t) <= sizeof(StorageKey));

bool allocateStorageKey(StorageKey& key, void (*destructor)(void*))
{
    pthread_key_t k;
    if (pthread_key_create(&k, destructor) != 0)
        return false;
    key = StorageKey(k);
    return true;
}

void freeStorageKey(StorageKey key)
{
    pthread_key_delete(pthread_key_t(key));
}

void* getStorageValue(StorageKey key)
{
    return pthread_getspecific(pthread_key_t(key));
}

bool setStorageValue(StorageKey key, void* value)
{
    return pthread_setspecific(pthread_key_t(key), value) == 0;
}

}  // namespace velmor::sys
