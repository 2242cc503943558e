#include "platform/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace platform {
namespace {

struct Entry {
    Domain domain;
    uint32_t type;
    bool underHome;        // relative to $HOME, else to the system root
    const char* relative;
};

// Network folders are treated like local ones: Linux has no network domain.
const std::vector<Entry>& table() {
    static const std::vector<Entry> entries = {
        {Domain::Local, folder::ApplicationSupport, false, "var/lib"},
        {Domain::Local, folder::Preferences, false, "etc"},
        {Domain::Local, folder::Logs, false, "var/log"},
        {Domain::Local, folder::Applications, false, "opt"},
        {Domain::Local, folder::Caches, false, "var/cache"},
        {Domain::Local, folder::Temporary, false, "tmp"},
        {Domain::Local, folder::SharedUserData, false, "home/Shared"},
        {Domain::Local, folder::Utilities, false, "opt/utilities"},
        {Domain::Local, folder::Fonts, false, "usr/local/share/fonts"},
        {Domain::Local, folder::Library, false, "usr/local/lib"},
        {Domain::Local, folder::ScriptingAdditions, false, "usr/local/lib/scripting-additions"},
        {Domain::Local, folder::InternetPlugins, false, "usr/local/lib/mozilla/plugins"},
        {Domain::Local, folder::ColorSyncProfiles, false, "usr/local/share/color/icc"},
        {Domain::Local, folder::ChewableItems, false, "tmp/disposable-items"},
        {Domain::Local, folder::System, false, "usr"},
        {Domain::Local, folder::Frameworks, false, "usr/lib"},
        // The machine has no desktop or trash of its own: these are the user's.
        {Domain::Local, folder::Desktop, true, "Desktop"},
        {Domain::Local, folder::Trash, true, ".local/share/Trash"},
        {Domain::User, folder::ApplicationSupport, true, ".local/share"},
        {Domain::User, folder::Preferences, true, ".config"},
        {Domain::User, folder::Logs, true, ".local/state"},
        {Domain::User, folder::Applications, true, ".local/share/applications"},
        {Domain::User, folder::Caches, true, ".cache"},
        {Domain::User, folder::Temporary, true, ".cache/tmp"},
        {Domain::User, folder::InternetPlugins, true, ".mozilla/plugins"},
        {Domain::User, folder::Desktop, true, "Desktop"},
        {Domain::User, folder::Trash, true, ".local/share/Trash"},
        {Domain::User, folder::Documents, true, "Documents"},
    };
    return entries;
}

std::string join(const std::string& base, const std::string& relative) {
    if (relative.empty()) return base;
    if (base.empty() || base.back() == '/') return base + relative;
    return base + "/" + relative;
}

}  // namespace

std::string systemRoot() {
    const char* root = std::getenv("VELMOR_SYSTEM_ROOT");
    if (root == nullptr || *root == '\0') return "/";
    std::string r(root);
    while (r.size() > 1 && r.back() == '/') r.pop_back();
    return r;
}

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    passwd pw{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return found->pw_dir;
    return "/";
}

std::string underSystemRoot(const std::string& relative) {
    std::string rel = relative;
    while (!rel.empty() && rel.front() == '/') rel.erase(rel.begin());
    return join(systemRoot(), rel);
}

std::optional<Domain> domainFromCode(int16_t code) {
    switch (code) {
        case -32768:  // on the system disk
        case -32767:  // on the appropriate disk
        case -32765: return Domain::Local;
        case -32766: return Domain::System;
        case -32764: return Domain::Network;
        case -32763: return Domain::User;
        default: return std::nullopt;
    }
}

std::optional<std::string> specialFolder(Domain domain, uint32_t type, bool create) {
    Domain lookup = (domain == Domain::Network || domain == Domain::System) ? Domain::Local : domain;
    for (const Entry& e : table()) {
        if (e.domain != lookup || e.type != type) continue;
        std::string path = e.underHome ? join(homeFolder(), e.relative) : underSystemRoot(e.relative);
        if (create) {
            std::error_code ec;
            std::filesystem::create_directories(path, ec);
            if (ec) return std::nullopt;
        }
        return path;
    }
    return std::nullopt;
}

}  // namespace platform
