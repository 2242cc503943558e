#pragma once
// What the Mac file system keeps beside a file's data, on Linux: Finder information (type, creator,
// flags, location) in the extended attribute "user.velmor.FinderInfo", the lock in
// "user.velmor.locked" together with the write bits, creation dates, node references by identity,
// and opening an entry with its default application.
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace platform::catalog {

// The 32 bytes of Finder information, as the installer's aliases keep them (big-endian fields).
struct FinderInfo {
    uint32_t type = 0;
    uint32_t creator = 0;
    uint16_t flags = 0;
    int16_t locationV = 0;
    int16_t locationH = 0;
};
inline constexpr uint16_t kIsAlias = 0x8000;
inline constexpr uint16_t kIsInvisible = 0x4000;
inline constexpr uint16_t kHasBundle = 0x2000;

// 0 or an errno value. An entry without information reads as all zero. Links are not followed.
// ENOTSUP when the file system keeps no extended attributes; nothing changes then.
int readFinderInfo(const std::string& path, FinderInfo& info);
int writeFinderInfo(const std::string& path, const FinderInfo& info);

// A locked entry carries the lock attribute and has no write bits; unlocking gives the owner
// write permission back.
bool isLocked(const std::string& path);
int setLocked(const std::string& path, bool locked);

// Creation (birth time where the file system records it, else the status-change time) and
// modification time in seconds since 1970, of the entry itself (links not followed).
int dates(const std::string& path, int64_t& created, int64_t& modified);

// The identity of an existing entry, following links; all zero for none.
struct NodeRef {
    dev_t device = 0;
    ino_t inode = 0;
    bool valid() const { return device != 0 || inode != 0; }
    bool operator==(const NodeRef& o) const { return device == o.device && inode == o.inode; }
};
// 0, or an errno value (ENOENT when nothing is there).
int makeRef(const std::string& path, NodeRef& ref);

// Opens an entry as the desktop would: an executable regular file is started as a program, anything
// else is handed to the opener ("xdg-open" found on PATH unless another is named). Both get an
// argument vector, never a command line, and are waited for. 0 when the program or the opener
// ended with status 0; ENOENT when there is no opener; otherwise the exit status or an errno value.
int openWithSystem(const std::string& path, const std::string& opener = {});

// The program path found on PATH, or empty.
std::string findProgram(const std::string& name);

}  // namespace platform::catalog
