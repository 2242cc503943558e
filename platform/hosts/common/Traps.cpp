#include "platform/hosts/common/Traps.h"

namespace hostkit {

namespace {
TrapHandler gHandler = nullptr;
}

void setTrapHandler(TrapHandler handler) { gHandler = handler; }

void reportTrap(void* object, int slot) {
    if (gHandler) gHandler(object, slot);
}

}  // namespace hostkit
