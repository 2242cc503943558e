#pragma once
// File identity, mounted volumes, and the copy, exchange and disposable-items services
// the installer's file operations rest on.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::fs {

// Identity of an existing object: two spellings of one object share it.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId& o) const { return device == o.device && inode == o.inode; }
};
// Follows links. On failure, the errno value.
std::optional<FileId> identity(const std::string& path, int* error = nullptr);

struct Mount {
    int16_t refNum = 0;        // -(1 + position in the mount table)
    std::string mountPoint;
    std::string source;        // the mounted-from name
    std::string fsType;
    bool readOnly = false;
    dev_t device = 0;
};
// Every mounted file system, in the order the kernel lists them.
std::vector<Mount> mounts();
// The mount point that holds an existing path; on failure no value and errno in `error`.
std::optional<std::string> mountPointOf(const std::string& path, int* error = nullptr);
std::optional<Mount> mountAt(const std::string& mountPoint);
std::optional<Mount> mountByRefNum(int16_t refNum);
// The volume's display name: its label, else the last component of the mount point or source.
std::string displayName(const Mount& mount);
// Whether the file system compares names with case.
bool caseSensitive(const Mount& mount);

// True when the effective user is root: then links are never followed when changing modes or owners.
bool runningAsRoot();
// chmod/chown; as root a symbolic link is refused (ELOOP) and never followed.
int setMode(const std::string& path, mode_t mode);
int setOwner(const std::string& path, uid_t owner, gid_t group);

enum class CopyTarget { New, Placeholder };
// Copies data, extended attributes, times, owner (when permitted) and mode (last) of a regular file.
// New: the destination must not exist. Placeholder: it is an empty regular file we made and own.
// A failed copy removes what it made (a placeholder is removed too). Returns 0 or an errno value.
int copyFile(const std::string& source, const std::string& destination, CopyTarget target);
// Atomically exchanges two names; 0 or an errno value (ENOSYS/EINVAL when unsupported).
int exchange(const std::string& first, const std::string& second);

// Creates an empty file of mode 0600 named prefix + six random characters; the name, or no value.
std::optional<std::string> createTempFile(const std::string& prefix);
// Creates a folder of mode 0700 named prefix + `randomCount` random characters.
std::optional<std::string> createTempFolder(const std::string& prefix, int randomCount);

// The folder for items to be thrown away on the volume at the mount point, made when `create` is set.
std::optional<std::string> disposableItemsFolder(const std::string& mountPoint, bool create);

}  // namespace platform::fs
