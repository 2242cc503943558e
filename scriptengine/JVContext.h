#pragma once
// The engine library's per-thread state, kept in the thread's core context.
#include <cstdint>

#include "scriptcore/Heap.h"
#include "scriptcore/WordArray.h"

namespace QzCore {
class Context;
}

namespace QzScript {

class Engine;

class JVContext : public QzCore::Root {
public:
    JVContext();
    ~JVContext() override;

    // The calling thread's context, created on the first request; the core context owns it.
    static JVContext* get();

    QzCore::Context* mCoreContext = nullptr;
    // Engines made on this thread, in creation order; not owned.
    QzCore::TSimpleArray<Engine> mEngines;
    // The lowest native stack address a run may reach; 0 while unset.
    uintptr_t mStackFloor = 0;
    int32_t mLocalizeDepth = 0;
    bool mArrayVersion120 = false;
    bool mDateUSDST = false;
};

}  // namespace QzScript
