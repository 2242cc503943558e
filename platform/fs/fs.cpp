#include "platform/fs/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/folders.h"

namespace platform::fs {
namespace {

// Mount table fields escape blanks, tabs, newlines and backslashes as \ooo.
std::string unescapeOctal(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' &&
            s[i + 2] >= '0' && s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
            out.push_back(char(((s[i + 1] - '0') << 6) | ((s[i + 2] - '0') << 3) | (s[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

bool hasOption(const std::string& options, const std::string& name) {
    std::stringstream ss(options);
    std::string item;
    while (std::getline(ss, item, ','))
        if (item == name) return true;
    return false;
}

// Whether `path` lies at or below the folder `mountPoint` (component-wise).
bool isUnder(const std::string& path, const std::string& mountPoint) {
    if (mountPoint == "/") return true;
    if (path.compare(0, mountPoint.size(), mountPoint) != 0) return false;
    return path.size() == mountPoint.size() || path[mountPoint.size()] == '/';
}

std::optional<std::string> resolved(const std::string& path, int* error) {
    char* r = ::realpath(path.c_str(), nullptr);
    if (r == nullptr) {
        if (error) *error = errno;
        return std::nullopt;
    }
    std::string out(r);
    std::free(r);
    return out;
}

int openPathNoFollow(const std::string& path, struct stat& st) {
    const int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -errno;
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        return -e;
    }
    if (S_ISLNK(st.st_mode)) {
        ::close(fd);
        return -ELOOP;
    }
    return fd;
}

// Copies `size` bytes (the size the source had when it was opened), in the kernel when it can.
int copyData(int in, int out, off_t size) {
    bool ranged = true;
    off_t copied = 0;
    if (size == 0) return 0;
    ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
    for (;;) {
        if (ranged) {
            const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
            if (n > 0) {
                copied += n;
                if (copied >= size) return 0;
                continue;
            }
            if (n == 0) return 0;
            if (errno == EINTR) continue;
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP && errno != EBADF)
                return errno;
            ranged = false;  // not offered here: copy through a buffer
        }
        static thread_local char buffer[1 << 17];
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0) return 0;
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            done += w;
        }
    }
}

int copyAttributes(int in, int out) {
    ssize_t size = ::flistxattr(in, nullptr, 0);
    if (size < 0) return (errno == ENOTSUP) ? 0 : errno;
    std::string names(size_t(size), '\0');
    size = ::flistxattr(in, names.data(), names.size());
    if (size < 0) return errno;
    names.resize(size_t(size));
    std::string value;
    for (size_t pos = 0; pos < names.size();) {
        const std::string name(names.c_str() + pos);
        pos += name.size() + 1;
        ssize_t len = ::fgetxattr(in, name.c_str(), nullptr, 0);
        if (len < 0) return errno;
        value.assign(size_t(len), '\0');
        len = ::fgetxattr(in, name.c_str(), value.data(), value.size());
        if (len < 0) return errno;
        if (::fsetxattr(out, name.c_str(), value.data(), size_t(len), 0) != 0) {
            // Attributes the destination or our privileges cannot hold (security labels) are left out.
            if (errno == ENOTSUP || errno == EPERM || errno == EACCES) continue;
            return errno;
        }
    }
    return 0;
}

const char kNameChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

}  // namespace

std::optional<FileId> identity(const std::string& path, int* error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (error) *error = errno;
        return std::nullopt;
    }
    return FileId{st.st_dev, st.st_ino};
}

std::vector<Mount> mounts() {
    std::vector<Mount> out;
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ss(line);
        std::string id, parent, devnum, root, point, options;
        if (!(ss >> id >> parent >> devnum >> root >> point >> options)) continue;
        std::string field;
        while (ss >> field && field != "-") {
        }
        Mount m;
        std::string superOptions;
        ss >> m.fsType >> m.source >> superOptions;
        m.mountPoint = unescapeOctal(point);
        m.source = unescapeOctal(m.source);
        m.readOnly = hasOption(options, "ro") || hasOption(superOptions, "ro");
        unsigned major = 0, minor = 0;
        if (std::sscanf(devnum.c_str(), "%u:%u", &major, &minor) == 2) m.device = makedev(major, minor);
        m.refNum = int16_t(-1 - int(out.size() % 32000));
        out.push_back(std::move(m));
    }
    return out;
}

std::optional<std::string> mountPointOf(const std::string& path, int* error) {
    auto real = resolved(path, error);
    if (!real) return std::nullopt;
    // The deepest mount point above the object; a later entry on the same point covers an earlier one.
    std::optional<std::string> best;
    for (const Mount& m : mounts())
        if (isUnder(*real, m.mountPoint) && (!best || m.mountPoint.size() >= best->size())) best = m.mountPoint;
    if (!best && error) *error = ENOENT;
    return best;
}

std::optional<Mount> mountAt(const std::string& mountPoint) {
    std::optional<Mount> found;
    for (Mount& m : mounts())
        if (m.mountPoint == mountPoint) found = std::move(m);
    return found;
}

std::optional<Mount> mountByRefNum(int16_t refNum) {
    for (Mount& m : mounts())
        if (m.refNum == refNum) return std::move(m);
    return std::nullopt;
}

std::string displayName(const Mount& mount) {
    // A labelled device is shown by its label.
    if (!mount.source.empty() && mount.source[0] == '/') {
        if (auto device = resolved(mount.source, nullptr)) {
            if (DIR* dir = ::opendir("/dev/disk/by-label")) {
                std::string label;
                while (dirent* e = ::readdir(dir)) {
                    if (e->d_name[0] == '.') continue;
                    auto target = resolved(std::string("/dev/disk/by-label/") + e->d_name, nullptr);
                    if (target && *target == *device) label = e->d_name;
                }
                ::closedir(dir);
                if (!label.empty()) {
                    std::string out;  // udev escapes blanks and other bytes as \xHH
                    for (size_t i = 0; i < label.size(); ++i) {
                        unsigned v = 0;
                        if (label[i] == '\\' && i + 3 < label.size() && label[i + 1] == 'x' &&
                            std::sscanf(label.substr(i + 2, 2).c_str(), "%2x", &v) == 1) {
                            out.push_back(char(v));
                            i += 3;
                        } else {
                            out.push_back(label[i]);
                        }
                    }
                    return out;
                }
            }
        }
    }
    const std::string& from = mount.mountPoint == "/" ? mount.source : mount.mountPoint;
    const size_t slash = from.find_last_of('/');
    std::string name = slash == std::string::npos ? from : from.substr(slash + 1);
    return name.empty() ? from : name;
}

bool caseSensitive(const Mount& mount) {
    static const char* const insensitive[] = {"vfat", "msdos", "exfat", "ntfs", "ntfs3", "hfs",
                                              "hfsplus", "cifs", "smb3", "smbfs"};
    for (const char* t : insensitive)
        if (mount.fsType == t) return false;
    return true;
}

bool runningAsRoot() { return ::geteuid() == 0; }

int setMode(const std::string& path, mode_t mode) {
    if (!runningAsRoot()) return ::chmod(path.c_str(), mode) == 0 ? 0 : errno;
    struct stat st {};
    const int fd = openPathNoFollow(path, st);
    if (fd < 0) return -fd;
    // The object is pinned by the descriptor, so a link planted meanwhile changes nothing.
    const std::string pinned = "/proc/self/fd/" + std::to_string(fd);
    const int r = ::chmod(pinned.c_str(), mode) == 0 ? 0 : errno;
    ::close(fd);
    return r;
}

int setOwner(const std::string& path, uid_t owner, gid_t group) {
    if (!runningAsRoot()) return ::chown(path.c_str(), owner, group) == 0 ? 0 : errno;
    struct stat st {};
    const int fd = openPathNoFollow(path, st);
    if (fd < 0) return -fd;
    const int r = ::fchownat(fd, "", owner, group, AT_EMPTY_PATH) == 0 ? 0 : errno;
    ::close(fd);
    return r;
}

int copyFile(const std::string& source, const std::string& destination, CopyTarget target) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int e = S_ISREG(st.st_mode) ? errno : EINVAL;
        ::close(in);
        return e;
    }
    int out;
    if (target == CopyTarget::New) {
        out = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    } else {
        out = ::open(destination.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat ps {};
        if (out >= 0 && (::fstat(out, &ps) != 0 || !S_ISREG(ps.st_mode) || ps.st_size != 0 ||
                         ps.st_uid != ::geteuid() || ps.st_nlink != 1)) {
            // Not the empty file we made: leave it alone.
            ::close(out);
            ::close(in);
            return EEXIST;
        }
    }
    if (out < 0) {
        const int e = errno;
        ::close(in);
        return e;
    }
    int err = copyData(in, out, st.st_size);
    if (err == 0) err = copyAttributes(in, out);
    if (err == 0 && ::fchown(out, st.st_uid, st.st_gid) != 0 && errno != EPERM && errno != EINVAL) err = errno;
    if (err == 0) {
        const timespec times[2] = {st.st_atim, st.st_mtim};
        if (::futimens(out, times) != 0) err = errno;
    }
    if (err == 0 && ::fchmod(out, st.st_mode & 07777) != 0) err = errno;
    if (::close(out) != 0 && err == 0) err = errno;
    ::close(in);
    if (err != 0) ::unlink(destination.c_str());
    return err;
}

int exchange(const std::string& first, const std::string& second) {
    return ::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0 ? 0 : errno;
}

std::optional<std::string> createTempFile(const std::string& prefix) {
    std::string name = prefix + "XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    ::close(fd);
    return name;
}

std::optional<std::string> createTempFolder(const std::string& prefix, int randomCount) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::string name = prefix;
        unsigned char bytes[64];
        const size_t count = size_t(std::min(randomCount, 64));
        if (::getrandom(bytes, count, 0) != ssize_t(count)) return std::nullopt;
        for (size_t i = 0; i < count; ++i) name.push_back(kNameChars[bytes[i] % (sizeof kNameChars - 1)]);
        if (::mkdir(name.c_str(), 0700) == 0) return name;
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> disposableItemsFolder(const std::string& mountPoint, bool create) {
    // The volume of the system root uses the machine's own folder.
    if (auto rootMount = mountPointOf(platform::systemRoot()); rootMount && *rootMount == mountPoint)
        return platform::specialFolder(Domain::Local, folder::ChewableItems, create);
    auto mount = mountAt(mountPoint);
    if (!mount || mount->readOnly) return std::nullopt;
    const std::string path =
        (mountPoint == "/" ? std::string() : mountPoint) + "/.disposable-items-" + std::to_string(::geteuid());
    if (create && ::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    // A shared volume may hold a planted entry: only our own real folder is used.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return std::nullopt;
    return path;
}

}  // namespace platform::fs
