#pragma once
// Start and stop of the library as a whole.
#include <cstdint>

// Set from load until the end of the first init: the localizer and encoder look-ups then use
// their built-in defaults without touching any per-thread context.
extern unsigned char gQzStartupDLL;

namespace QzCore {

// Major in bits 16 and up, minor in bits 8 to 15, build in bits 0 to 7.
int32_t getVersion();

class InitTerm {
public:
    // Nested starts are counted; only the first runs the module set-ups.
    static void init();
    // Stops the library on the call that matches the first init; extra calls do nothing.
    static void exit();
    static bool isInitialized();
    // Switches, once, to per-thread contexts, atomic counters and the global locks.
    static void setMT();
    static void enableUI(bool enable);
    static bool isUIEnabled();
    // Records the folder of the host's start-up file as the start-up folder; null does nothing.
    static void setStartupSpec(const char* path);
};

inline bool isStartingUp()
{
    return gQzStartupDLL != 0;
}

}  // namespace QzCore
