#include "platform/hosts/e3d/Session.h"

#include <limits.h>
#include <unistd.h>

#include "platform/hosts/e3d/MemoryStream.h"

namespace hostkit::e3d {

std::string defaultPlugin() {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "libMeshport.so";
    std::string dir(self, size_t(n));
    dir = dir.substr(0, dir.rfind('/'));
    return dir + "/../lib/libMeshport.so";
}

Session::Session(const std::string& pluginPath, bool defaultMaterial)
    : mPlugin(pluginPath), mHost(std::make_unique<Host>(defaultMaterial)) {
    if (!mPlugin.loaded()) {
        mError = mPlugin.error();
        return;
    }
    mEntry = reinterpret_cast<e3abi::EntryFn>(mPlugin.symbol("E3DLLFunc"));
    if (!mEntry) mError = "the plug-in has no E3DLLFunc";
}

int32_t Session::entry(uint32_t selector, void* pointer, uintptr_t value) {
    return mEntry ? mEntry(selector, pointer, value) : 0;
}

int32_t Session::registerPlugin(uintptr_t module) { return entry(0x1001, mHost->interfaceObject(), module); }

intptr_t Session::importMessage(uint32_t message, void* stream, void* scene, void* host) {
    auto fn = reinterpret_cast<e3abi::ImportFn>(mHost->registeredImport());
    if (!fn) return -1;
    return fn(message, stream, scene, host);
}

intptr_t Session::import(U3DModel* model) {
    MemoryStream stream(std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(&model),
                                             reinterpret_cast<const uint8_t*>(&model) + sizeof model));
    return importMessage(1, stream.object(), mHost->sceneObject(), mHost->interfaceObject());
}

}  // namespace hostkit::e3d
