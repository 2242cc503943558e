#pragma once
// Slot tables whose unoffered entries are traps: a trap reports the object and slot it was
// called on and answers 0 or null.
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/hosts/include/e3d/abi.h"

namespace hostkit {

using TrapHandler = void (*)(void* object, int slot);
void setTrapHandler(TrapHandler handler);
void reportTrap(void* object, int slot);

template <int Slot>
intptr_t trapSlot(void* object) {
    reportTrap(object, Slot);
    return 0;
}

template <std::size_t N>
struct SlotTable {
    std::array<e3abi::Slot, N> slots;
    SlotTable() { fill(std::make_index_sequence<N>()); }
    template <class Fn>
    void set(int slot, Fn fn) { slots[std::size_t(slot)] = e3abi::slot(fn); }
    e3abi::Slot* data() { return slots.data(); }

private:
    template <std::size_t... I>
    void fill(std::index_sequence<I...>) { ((slots[I] = e3abi::slot(&trapSlot<int(I)>)), ...); }
};

}  // namespace hostkit
