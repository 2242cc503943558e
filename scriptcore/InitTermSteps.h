#pragma once
// The module set-ups that InitTerm runs, by name, for tests that watch the order. The observer is
// called before each set-up with its name and direction; a throwing observer stands for a
// set-up that fails there.
namespace QzCore {

using SetupObserver = void (*)(const char* name, bool start);
// Installs an observer (null: none); returns the previous one.
SetupObserver setSetupObserver(SetupObserver observer);

}  // namespace QzCore
