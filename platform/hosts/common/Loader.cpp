#include "platform/hosts/common/Loader.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

namespace hostkit {

Plugin::Plugin(const std::string& path) {
    char real[PATH_MAX];
    if (!realpath(path.c_str(), real)) {
        mError = "cannot find plug-in " + path;
        return;
    }
    mPath = real;
    mHandle = dlopen(real, RTLD_NOW | RTLD_LOCAL);
    if (!mHandle) {
        const char* e = dlerror();
        mError = e ? e : "cannot load plug-in";
    }
}

void* Plugin::symbol(const char* name) const { return mHandle ? dlsym(mHandle, name) : nullptr; }

}  // namespace hostkit
