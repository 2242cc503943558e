#pragma once
// Atomic 32-bit addition, the stand-in for OTAtomicAdd32.
#include <atomic>
#include <cstdint>

namespace velmor::sys {

// Adds delta to *value atomically and returns the new value.
inline int32_t atomicAdd32(int32_t* value, int32_t delta)
{
    return std::atomic_ref<int32_t>(*value).fetch_add(delta, std::memory_order_acq_rel) + delta;
}

}  // namespace velmor::sys
