#pragma once
// Library-internal state shared between the start-up, heap, context and thread modules.
#include <cstdint>
#include <locale.h>

namespace velmor::sys {
class MutexAttributes;
}

namespace QzCore {

class LocalContext;

// init calls not yet matched by exit; the heap works only while it is above 0.
extern int32_t gInitTermCount;

// The attributes every Lock's mutex is made with; the thread set-up makes them recursive.
const velmor::sys::MutexAttributes* lockMutexAttributes();

// The calling thread's context, or null while no context can be kept (outside the library's run).
LocalContext* heapContext();
// Hands every block of the context's cache back to its allocator.
void flushContextCache(LocalContext& context);

// The C locale, in which numbers are written and read whatever the process locale is.
locale_t cLocale();

}  // namespace QzCore
