// A small demonstration of what is built so far; it prints what it did.
#include <cstdio>

#include "platform/folders.h"

int main() {
    using platform::Domain;
    std::printf("system root: %s\nhome folder: %s\n", platform::systemRoot().c_str(),
                platform::homeFolder().c_str());
    const struct {
        const char* name;
        Domain domain;
        uint32_t type;
    } rows[] = {
        {"local application support", Domain::Local, platform::folder::ApplicationSupport},
        {"local preferences", Domain::Local, platform::folder::Preferences},
        {"local logs", Domain::Local, platform::folder::Logs},
        {"user application support", Domain::User, platform::folder::ApplicationSupport},
        {"user preferences", Domain::User, platform::folder::Preferences},
    };
    for (const auto& r : rows) {
        auto path = platform::specialFolder(r.domain, r.type, false);
        std::printf("%-28s %s\n", r.name, path ? path->c_str() : "(none)");
    }
    return 0;
}
