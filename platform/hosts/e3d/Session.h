#pragma once
// One plug-in session of the 3D import host: load the module, ask its selectors, register it,
// import a model through a memory stream holding the model's address.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/hosts/common/Loader.h"
#include "platform/hosts/e3d/Host.h"
#include "platform/hosts/e3d/Model.h"

namespace hostkit::e3d {

// The Meshport module beside the running program (bin/../lib).
std::string defaultPlugin();

class Session {
public:
    explicit Session(const std::string& pluginPath, bool defaultMaterial = true);
    bool loaded() const { return mEntry != nullptr; }
    const std::string& error() const { return mError; }
    Host& host() { return *mHost; }

    int32_t entry(uint32_t selector, void* pointer, uintptr_t value);
    int32_t registerPlugin(uintptr_t module = 1);
    // Import message 1 with the model's address in the stream; -1 when nothing was registered.
    intptr_t import(U3DModel* model);
    intptr_t importMessage(uint32_t message, void* stream, void* scene, void* host);

private:
    std::string describe(const void* p);

    Plugin mPlugin;
    void* mStream = nullptr;  // the memory stream of the import under way
    e3abi::EntryFn mEntry = nullptr;
    std::unique_ptr<Host> mHost;
    std::string mError;
};

}  // namespace hostkit::e3d
