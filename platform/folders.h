#pragma once
// The one table from a Mac special folder (domain, folder type) to a Linux location.
// The local and system domains live under the system root ("/" unless VELMOR_SYSTEM_ROOT
// names another folder) following the FHS; the user domain lives under $HOME following
// the XDG base directories.
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

constexpr uint32_t fourCC(const char (&s)[5]) {
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
           (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

enum class Domain { System, Local, Network, User };

namespace folder {
inline constexpr uint32_t ApplicationSupport = fourCC("asup");
inline constexpr uint32_t Preferences = fourCC("pref");
inline constexpr uint32_t Logs = fourCC("logs");
inline constexpr uint32_t Applications = fourCC("apps");
inline constexpr uint32_t Caches = fourCC("cach");
inline constexpr uint32_t Temporary = fourCC("temp");
inline constexpr uint32_t SharedUserData = fourCC("sdat");
inline constexpr uint32_t Utilities = 0x757469C4;           // 'uti' and Mac Roman f-hook
inline constexpr uint32_t Fonts = fourCC("font");
inline constexpr uint32_t Library = fourCC("dlib");
inline constexpr uint32_t ScriptingAdditions = 0xC4736372;  // f-hook 'scr'
inline constexpr uint32_t InternetPlugins = 0xC46E6574;     // f-hook 'net'
inline constexpr uint32_t ColorSyncProfiles = fourCC("prof");
inline constexpr uint32_t ChewableItems = fourCC("flnt");
inline constexpr uint32_t Desktop = fourCC("desk");
inline constexpr uint32_t Trash = fourCC("trsh");
inline constexpr uint32_t System = fourCC("macs");
inline constexpr uint32_t Frameworks = fourCC("fram");
inline constexpr uint32_t Documents = fourCC("docs");
}  // namespace folder

// The Mac domain numbers: -32768 on the system disk, -32767 on the appropriate disk, -32766 system,
// -32765 local, -32764 network, -32763 user. No value for any other number (such as a volume's).
std::optional<Domain> domainFromCode(int16_t code);

// "/" or the folder VELMOR_SYSTEM_ROOT names, without a trailing slash unless it is "/".
std::string systemRoot();
// $HOME, or the password database's home folder when HOME is unset.
std::string homeFolder();
// Joins the system root and a path relative to it.
std::string underSystemRoot(const std::string& relative);

// The folder for (domain, type), created with its parents when `create` is set.
// No value when the pair has no location or creating it failed.
std::optional<std::string> specialFolder(Domain domain, uint32_t type, bool create);

}  // namespace platform
