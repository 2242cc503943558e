#include "uploadagent/utils/FileSystemUtils.h"

#include "uploadagent/utils/PropertyList.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

namespace FileSystemUtils {
namespace {

// The locked node flag lives in an extended attribute, like the rest of the Finder information.
const char* const kLockedAttribute = "user.velmor.locked";

int32_t statusFromErrno(int e) {
    switch (e) {
    case ENOENT: return kFileNotFound;
    case EEXIST: return kDuplicateName;
    case ENOTDIR: return kNotAFolder;
    case EROFS: return kVolumeSoftwareLocked;
    case EACCES:
    case EPERM: return -5000;  // access denied
    default: return -36;       // I/O error
    }
}

bool isFolder(const std::string& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool setLocked(const std::string& path, bool locked) {
    if (locked) return ::lsetxattr(path.c_str(), kLockedAttribute, "1", 1, 0) == 0;
    if (::lremovexattr(path.c_str(), kLockedAttribute) == 0) return true;
    return errno == ENODATA || errno == ENOTSUP;
}

int32_t deleteObject(const std::string& path) {
    int rc = isFolder(path) ? ::rmdir(path.c_str()) : ::unlink(path.c_str());
    return rc == 0 ? kNoErr : statusFromErrno(errno);
}

}  // namespace

// Depth first; a locked item inside is unlocked before it goes.
int32_t DeleteFolderContents(const FSRef& folder, DeleteState& state) {
    DIR* dir = ::opendir(folder.path.c_str());
    if (dir == nullptr) return state.status = statusFromErrno(errno);
    std::vector<std::string> names;
    while (dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        names.emplace_back(e->d_name);
    }
    ::closedir(dir);
    state.status = kNoErr;
    for (const std::string& name : names) {
        FSRef child{folder.path + "/" + name};
        if (isFolder(child.path) && DeleteFolderContents(child, state) != kNoErr) return state.status;
        setLocked(child.path, false);
        state.status = deleteObject(child.path);
        if (state.status != kNoErr) return state.status;
        ++state.itemCount;
    }
    return state.status;
}

int32_t GetUserPrivileges(const FSRef& ref, uint8_t* privileges, Permissions* permissions) {
    struct stat st{};
    if (::lstat(ref.path.c_str(), &st) != 0) return statusFromErrno(errno);
    if (privileges) {
        uint8_t bits = 0;
        bool folder = S_ISDIR(st.st_mode);
        if (folder && ::access(ref.path.c_str(), R_OK | X_OK) != 0) bits |= kNoSeeFolders | kNoSeeFiles;
        if (::access(ref.path.c_str(), W_OK) != 0) bits |= kNoMakeChanges;
        if (::geteuid() != st.st_uid) bits |= kNotOwner;
        *privileges = bits;
    }
    if (permissions) *permissions = Permissions{uint32_t(st.st_uid), uint32_t(st.st_gid), uint32_t(st.st_mode & 0xFFFF), 0};
    return kNoErr;
}

std::string PathSeparator() { return "/"; }
char PathSeparatorChar() { return '/'; }

std::string ParentPath(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string LeafName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string AppendPath(const std::string& path, const std::string& component) {
    if (path.empty() || component.empty()) throw std::invalid_argument("AppendPath: empty path or component");
    std::string tail = component[0] == '/' ? component.substr(1) : component;
    if (path.back() == '/') return path + tail;
    return path + "/" + tail;
}

bool Exists(const std::string& path) {
    FSRef ref;
    return PathToFSRef(path, ref);
}

bool IsLocked(const FSRef& ref) {
    char value = 0;
    return ::lgetxattr(ref.path.c_str(), kLockedAttribute, &value, 1) == 1 && value == '1';
}

int32_t CheckLock(const FSRef& ref) {
    struct stat st{};
    if (::lstat(ref.path.c_str(), &st) != 0) return statusFromErrno(errno);
    if (IsLocked(ref)) return kFileLocked;
    struct statvfs vfs{};
    if (::statvfs(ref.path.c_str(), &vfs) != 0) return kNoErr;  // a dangling link has no volume to ask
    if (vfs.f_flag & ST_RDONLY) return kVolumeSoftwareLocked;
    return kNoErr;
}

int32_t DeleteFolder(const FSRef& folder) {
    if (!isFolder(folder.path)) return kNotAFolder;
    DeleteState state;
    int32_t status = DeleteFolderContents(folder, state);
    if (status != kNoErr) return status;
    setLocked(folder.path, false);
    return deleteObject(folder.path);
}

bool DeleteFile(const std::string& path) {
    FSRef ref;
    if (!PathToFSRef(path, ref)) return true;
    if (isFolder(path)) return DeleteFolder(ref) == kNoErr;
    if (CheckLock(ref) != kNoErr) return false;
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) {
        mode_t bit = ::geteuid() == st.st_uid ? 0200 : ::getegid() == st.st_gid ? 0020 : 0002;
        if ((st.st_mode & bit) == 0) return false;
    }
    return std::remove(path.c_str()) == 0;
}

bool DeleteDirectory(const std::string& path, bool recursive) {
    FSRef ref;
    if (!PathToFSRef(path, ref)) return false;
    if (!isFolder(path)) return false;
    int32_t status = recursive ? DeleteFolder(ref) : deleteObject(path);
    return status == kNoErr || status == kFileNotFound;
}

bool CreateDirectoryPath(const std::string& path) {
    std::string parent = ParentPath(path);
    if (path.empty() || path[0] != '/' || parent == path || path == "/") return false;
    if (!Exists(parent) && !CreateDirectoryPath(parent)) return false;
    UniChars name;
    std::string leaf = LeafName(path);
    if (leaf.empty()) return isFolder(parent);  // a trailing separator names the parent itself
    if (!UTF8ToUniChars(leaf.c_str(), name) || !Exists(parent)) return false;
    struct stat parentStat{};
    bool havePermissions = ::stat(parent.c_str(), &parentStat) == 0;
    if (::mkdir(path.c_str(), 0700) != 0) return errno == EEXIST;
    if (havePermissions) {
        ::chmod(path.c_str(), parentStat.st_mode & 07777);
        if (::chown(path.c_str(), parentStat.st_uid, parentStat.st_gid) != 0) {
            // Only the owner's own files can be given away; keeping ours is fine.
        }
    }
    return true;
}

bool CreateFile(const std::string& path, bool recreate) {
    if (recreate) DeleteFile(path);
    FILE* f = std::fopen(path.c_str(), "a+");
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }
FILE* OpenFile(const char* path, const char* mode) { return std::fopen(path, mode); }

bool GetModificationDate(const std::string& path, struct timespec& date) {
    struct stat st{};
    if (!Exists(path) || ::lstat(path.c_str(), &st) != 0) return false;
    date = st.st_mtim;
    return true;
}

namespace {

bool addSizes(const std::string& path, uint64_t& logical, uint64_t& physical) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) {
        logical += uint64_t(st.st_size);
        physical += uint64_t(st.st_blocks) * 512;
        return true;
    }
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return false;
    bool ok = true;
    while (dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        if (!addSizes(path + "/" + e->d_name, logical, physical)) ok = false;
    }
    ::closedir(dir);
    return ok;
}

}  // namespace

bool GetSizes(const std::string& path, uint64_t& logical, uint64_t& physical) {
    logical = physical = 0;
    if (!Exists(path)) return false;
    return addSizes(path, logical, physical);
}

bool HasFreeSpace(const std::string& path, uint64_t needed, uint64_t& available) {
    struct statvfs vfs{};
    if (!Exists(path) || ::statvfs(path.c_str(), &vfs) != 0) throw path_invalid_error(path);
    available = uint64_t(vfs.f_bavail) * vfs.f_frsize;
    return available >= needed;
}

bool Unlock(const std::string& path) {
    if (!Exists(path)) return false;
    if (isFolder(path)) return true;
    return setLocked(path, false);
}

bool Lock(const std::string& path) { return Exists(path) && setLocked(path, true); }

bool GetMode(const std::string& path, uint16_t& mode) {
    struct stat st{};
    if (!Exists(path) || ::lstat(path.c_str(), &st) != 0) return false;
    mode = uint16_t(st.st_mode);
    return true;
}

bool AddModeBits(const std::string& path, uint16_t bits) {
    struct stat st{};
    if (!Exists(path) || ::stat(path.c_str(), &st) != 0) return false;
    return ::chmod(path.c_str(), (st.st_mode | bits) & 07777) == 0;
}

bool SetDefaultMode(const std::string& path) {
    return ::chmod(path.c_str(), isFolder(path) ? 0775 : 0664) == 0;
}

bool IsPathWritable(const std::string& path, bool& writable) {
    if (!Exists(path)) return false;
    writable = true;
    for (std::string p = path; !p.empty() && p != "/"; p = ParentPath(p)) {
        if (::access(p.c_str(), W_OK) != 0) {
            writable = false;
            break;
        }
    }
    return true;
}

bool IsReadOnly(const std::string& path, bool& readOnly) {
    readOnly = true;
    FSRef ref;
    uint8_t privileges = 0;
    if (!PathToFSRef(path, ref) || CheckLock(ref) != kNoErr || GetUserPrivileges(ref, &privileges, nullptr) != kNoErr)
        return false;
    if (privileges & (kNoSeeFolders | kNoSeeFiles | kNoMakeChanges)) return true;  // nothing is written
    // A probe file created exclusively, so an existing file of that name is never touched.
    std::string probe = AppendPath(path, "velmorDLVtsttsttsttsttst.tst");
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        readOnly = false;
        ::close(fd);
        ::unlink(probe.c_str());
    } else if (errno == EEXIST) {
        readOnly = ::access(path.c_str(), W_OK) != 0;
    }
    return true;
}

bool GetVersion(const std::string& path, std::string& version) {
    // A bundle folder carries its version in its information property list; plain files carry
    // no version resource on Linux.
    if (!isFolder(path)) return false;
    std::ifstream in(AppendPath(path, "Contents/Info.plist"), std::ios::binary);
    if (!in) return false;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PropertyList::Value info;
    if (!PropertyList::Parse(bytes, info)) return false;
    const PropertyList::Value* v = info.Find("CFBundleVersion");
    if (v == nullptr || v->type != PropertyList::Value::Type::String || v->text.empty()) return false;
    version = v->text;
    return true;
}

DiskPartition::DiskPartition(const std::string& path) : mRecord(std::make_unique<Record>()) {
    if (path.empty()) throw std::invalid_argument("DiskPartition: empty path");
    std::string current = path;
    while (!Exists(current)) {
        current = ParentPath(current);
        if (current.empty()) throw std::runtime_error("Unable to get partition from path.");
    }
    struct stat st{};
    if (::stat(current.c_str(), &st) != 0) throw std::runtime_error("Unable to get partition from path.");
    struct statvfs vfs{};
    if (::statvfs(current.c_str(), &vfs) != 0) throw std::runtime_error("Unable to load partition information.");
    mRecord->volume = int16_t(st.st_dev);
    mRecord->capacity = uint64_t(vfs.f_blocks) * vfs.f_frsize;
    mRecord->freeSpace = uint64_t(vfs.f_bavail) * vfs.f_frsize;
    // The root of the volume is the highest folder on the same device.
    std::string root = current;
    if (!isFolder(root)) root = ParentPath(root);
    for (;;) {
        std::string up = ParentPath(root);
        struct stat upStat{};
        if (root == "/" || up.empty() || ::stat(up.c_str(), &upStat) != 0 || upStat.st_dev != st.st_dev) break;
        root = up;
    }
    mRecord->rootPath = root;
    mRecord->name = root == "/" ? std::string("/") : LeafName(root);
    if (mRecord->name.empty()) throw std::runtime_error("Unable to load partition information.");
}

DiskPartition::DiskPartition(const DiskPartition& other) : mRecord(std::make_unique<Record>(*other.mRecord)) {}
DiskPartition& DiskPartition::operator=(const DiskPartition& other) {
    if (this != &other) *mRecord = *other.mRecord;
    return *this;
}
DiskPartition::~DiskPartition() = default;
std::string DiskPartition::Name() const { return mRecord->name; }
std::string DiskPartition::RootPath() const { return mRecord->rootPath; }
uint64_t DiskPartition::CapacityInBytes() const { return mRecord->capacity; }
uint64_t DiskPartition::FreeSpaceInBytes() const { return mRecord->freeSpace; }

}  // namespace FileSystemUtils
