#include "platform/hosts/e3d/Session.h"

#include <limits.h>
#include <unistd.h>

#include <cstdio>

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

namespace {
std::string hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%X", v);
    return b;
}
}  // namespace

// Host objects by what they are, other pointers by whether they are null: no addresses.
std::string Session::describe(const void* p) {
    if (!p) return "null";
    if (p == mHost->interfaceObject()) return "interface";
    if (p == mHost->sceneObject()) return "scene";
    return "object";
}

int32_t Session::entry(uint32_t selector, void* pointer, uintptr_t value) {
    if (!mEntry) return 0;
    Journal& j = mHost->journal();
    j.enter("E3DLLFunc " + hex(selector) + " " + describe(pointer) + " " + std::to_string(value));
    int32_t r = mEntry(selector, pointer, value);
    j.add("result " + std::to_string(r));
    j.leave();
    return r;
}

int32_t Session::registerPlugin(uintptr_t module) { return entry(0x1001, mHost->interfaceObject(), module); }

intptr_t Session::importMessage(uint32_t message, void* stream, void* scene, void* host) {
    auto fn = reinterpret_cast<e3abi::ImportFn>(mHost->registeredImport());
    if (!fn) return -1;
    Journal& j = mHost->journal();
    std::string streamText = stream && stream == mStream ? "stream" : describe(stream);
    j.enter("import " + std::to_string(message) + " " + streamText + " " + describe(scene) + " " + describe(host));
    intptr_t r = fn(message, stream, scene, host);
    // Message 14 answers an address: said as such, never printed.
    j.add("result " + (message == 14 && r ? std::string("address") : std::to_string(r)));
    j.leave();
    return r;
}

intptr_t Session::import(U3DModel* model) {
    MemoryStream stream(std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(&model),
                                             reinterpret_cast<const uint8_t*>(&model) + sizeof model));
    mStream = stream.object();
    intptr_t r = importMessage(1, stream.object(), mHost->sceneObject(), mHost->interfaceObject());
    mStream = nullptr;
    return r;
}

}  // namespace hostkit::e3d
