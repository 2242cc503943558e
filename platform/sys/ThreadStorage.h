#pragma once
// Thread-local storage slots, in place of the Multiprocessing task-storage calls.
#include <cstdint>

namespace velmor::sys {

using StorageKey = uint32_t;

// Allocates a slot; the destructor (may be null) runs when a thread ends with a non-null value.
bool allocateStorageKey(StorageKey& key, void (*destructor)(void*));
void freeStorageKey(StorageKey key);
void* getStorageValue(StorageKey key);
bool setStorageValue(StorageKey key, void* value);

}  // namespace velmor::sys
