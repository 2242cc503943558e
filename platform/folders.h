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
}  // namespace folder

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
