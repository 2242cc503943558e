// Copy, move and swap of file-system items.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "uploadagent/utils/FileSystemUtils.h"

namespace FileSystemUtils {
namespace {

int32_t errnoStatus() {
    switch (errno) {
    case ENOENT: return kFileNotFound;
    case EEXIST: return kDuplicateName;
    case EXDEV: return -1303;  // different volumes
    default: return -36;
    }
}

bool isFolder(const std::string& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

const char* const kLockedAttribute = "user.velmor.locked";
const char* const kFinderFlagsAttribute = "user.velmor.flags";

// The name a server call gives its result: the one given, or the source's own.
bool targetName(const FSRef& source, size_t length, const char16_t* name, std::string& out) {
    if (name == nullptr || length == 0) {
        out = LeafName(source.path);
    } else if (!UniCharsToUTF8(UniChars(name, name + length), out)) {
        return false;
    }
    return !out.empty() && out.size() <= 255 && out.find('/') == std::string::npos && out != "." && out != "..";
}

bool renameTo(const std::string& from, const std::string& to) {
    UniChars name;
    if (!UTF8ToUniChars(LeafName(to).c_str(), name) || name.empty() || name.size() >= 255) return false;
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// A whole tree into place (across volumes): copied, then the original removed.
bool copyTree(const std::string& from, const std::string& to) {
    struct stat st{};
    if (::lstat(from.c_str(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode)) {
        std::vector<char> target(4096);
        ssize_t n = ::readlink(from.c_str(), target.data(), target.size() - 1);
        return n >= 0 && ::symlink(std::string(target.data(), size_t(n)).c_str(), to.c_str()) == 0;
    }
    if (!S_ISDIR(st.st_mode)) return CopyFile(from, to);
    if (::mkdir(to.c_str(), st.st_mode & 07777) != 0) return false;
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(from.c_str())) {
        while (dirent* e = ::readdir(dir))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.emplace_back(e->d_name);
        ::closedir(dir);
    } else {
        return false;
    }
    for (const std::string& n : names)
        if (!copyTree(from + "/" + n, to + "/" + n)) return false;
    return true;
}

}  // namespace

int32_t UnicodeNameToHFSName(size_t length, const char16_t* name, uint32_t, bool isVolumeName,
                             unsigned char* output) {
    if (output == nullptr) return kParamErr;
    if (length == 0) {
        output[0] = 0;
        return kNoErr;
    }
    if (name == nullptr) return kParamErr;
    std::string text;
    if (!UniCharsToUTF8(UniChars(name, name + length), text)) return -37;  // bad name
    if (text.size() > (isVolumeName ? 27u : 31u)) return -37;
    std::memcpy(output + 1, text.data(), text.size());
    output[0] = uint8_t(text.size());
    return kNoErr;
}

int32_t CopyFileManagerAttributes(const FSRef& source, const FSRef& destination, bool copyLock) {
    struct stat st{};
    if (::lstat(source.path.c_str(), &st) != 0) return errnoStatus();
    const char* from = source.path.c_str();
    const char* to = destination.path.c_str();
    int32_t status = kNoErr;
    ssize_t size = ::llistxattr(from, nullptr, 0);
    std::vector<char> names(size > 0 ? size_t(size) : 0);
    if (size > 0) size = ::llistxattr(from, names.data(), names.size());
    for (ssize_t i = 0; i < size; i += ssize_t(std::strlen(names.data() + i)) + 1) {
        const char* name = names.data() + i;
        if (!copyLock && std::strcmp(name, kLockedAttribute) == 0) continue;
        ssize_t n = ::lgetxattr(from, name, nullptr, 0);
        if (n < 0) continue;
        std::vector<char> value(size_t(n) + 1);
        n = ::lgetxattr(from, name, value.data(), value.size());
        if (n < 0) continue;
        if (std::strcmp(name, kFinderFlagsAttribute) == 0 && n == 2) value[0] = char(value[0] & ~0x01);
        if (::lsetxattr(to, name, value.data(), size_t(n), 0) != 0 && errno != ENOTSUP) status = errnoStatus();
    }
    if (!copyLock && ::lremovexattr(to, kLockedAttribute) != 0 && errno != ENODATA && errno != ENOTSUP)
        status = errnoStatus();
    if (!S_ISLNK(st.st_mode) && ::chmod(to, st.st_mode & 07777) != 0) status = errnoStatus();
    timespec times[2] = {st.st_atim, st.st_mtim};
    if (::utimensat(AT_FDCWD, to, times, AT_SYMLINK_NOFOLLOW) != 0) status = errnoStatus();
    return status;
}

int32_t CopyFileOnServer(const FSRef& source, const FSRef& destinationFolder, size_t nameLength,
                         const char16_t* name, uint32_t, FSRef* newRef) {
    std::string leaf;
    if (!isFolder(destinationFolder.path)) return kNotAFolder;
    if (!targetName(source, nameLength, name, leaf)) return -37;
    std::string target = AppendPath(destinationFolder.path, leaf);
    int in = ::open(source.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) return errnoStatus();
    struct stat st{};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return kNoServerCall;  // the file system copies regular files only
    }
    int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0) {
        int32_t status = errnoStatus();
        ::close(in);
        return status;
    }
    int32_t status = kNoErr;
    for (off_t done = 0; done < st.st_size;) {
        ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(st.st_size - done), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            bool unsupported = n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL);
            status = n == 0 ? -39 : unsupported && done == 0 ? kNoServerCall : errnoStatus();
            break;
        }
        done += n;
    }
    if (::close(out) != 0 && status == kNoErr) status = errnoStatus();
    ::close(in);
    FSRef copy{target};
    if (status == kNoErr) status = CopyFileManagerAttributes(source, copy, true);
    if (status != kNoErr) {
        ::unlink(target.c_str());  // never a partial copy
        return status;
    }
    if (newRef) *newRef = copy;
    return kNoErr;
}

int32_t MoveRenameOnServer(const FSRef& source, const FSRef& destinationFolder, size_t nameLength,
                           const char16_t* name, uint32_t, FSRef* newRef) {
    struct stat a{}, b{};
    if (::lstat(source.path.c_str(), &a) != 0 || ::stat(destinationFolder.path.c_str(), &b) != 0) return errnoStatus();
    if (!S_ISDIR(b.st_mode)) return kNotAFolder;
    if (a.st_dev != b.st_dev) return kDifferentVolumes;
    std::string leaf;
    if (!targetName(source, nameLength, name, leaf)) return -37;
    std::string target = AppendPath(destinationFolder.path, leaf);
    if (::renameat2(AT_FDCWD, source.path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS) return errnoStatus();
        // A file system without the no-replace flag: checked, then renamed.
        struct stat existing{};
        if (::lstat(target.c_str(), &existing) == 0) return kDuplicateName;
        if (::rename(source.path.c_str(), target.c_str()) != 0) return errnoStatus();
    }
    if (newRef) newRef->path = target;
    return kNoErr;
}

int32_t CopyForkContents(int sourceFd, int destinationFd, void* buffer, size_t bufferSize) {
    if (buffer == nullptr || bufferSize == 0) return kParamErr;
    struct stat st{};
    if (::fstat(sourceFd, &st) != 0 || ::ftruncate(destinationFd, st.st_size) != 0) return errnoStatus();
    if (::lseek(sourceFd, 0, SEEK_SET) < 0 || ::lseek(destinationFd, 0, SEEK_SET) < 0) return errnoStatus();
    if (bufferSize >= 4096) bufferSize -= bufferSize % 4096;
    for (;;) {
        ssize_t n = ::read(sourceFd, buffer, bufferSize);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errnoStatus();
        }
        if (n == 0) return kNoErr;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(destinationFd, static_cast<char*>(buffer) + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return errnoStatus();
            }
            done += w;
        }
    }
}

bool CopyFile(const std::string& source, const std::string& destination) {
    FSRef src, parent;
    UniChars name;
    if (!PathToFSRef(source, src) || !PathToFSRef(ParentPath(destination), parent) ||
        !UTF8ToUniChars(LeafName(destination).c_str(), name) || name.empty())
        return false;
    if (CopyFileOnServer(src, parent, name.size(), name.data(), kNoTextEncoding, nullptr) == kNoErr) return true;
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st{};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    int out = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, st.st_mode & 07777);
    if (out < 0) {
        ::close(in);
        return false;
    }
    std::vector<char> buffer(4096);
    bool ok = CopyForkContents(in, out, buffer.data(), buffer.size()) == kNoErr;
    ok = (::close(out) == 0) && ok;
    ::close(in);
    ok = ok && CopyFileManagerAttributes(src, FSRef{destination}, true) == kNoErr;
    if (!ok) ::unlink(destination.c_str());  // never a partial copy
    return ok;
}

bool MoveRenameFile(const std::string& source, const std::string& destination) {
    FSRef src, parent;
    UniChars name;
    if (!PathToFSRef(source, src) || !PathToFSRef(ParentPath(destination), parent) || isFolder(source)) return false;
    if (!UTF8ToUniChars(LeafName(destination).c_str(), name) || name.empty()) return false;
    return MoveRenameOnServer(src, parent, name.size(), name.data(), kNoTextEncoding, nullptr) == kNoErr;
}

bool MoveFile(const std::string& source, const std::string& destination) {
    if (MoveRenameFile(source, destination)) return true;
    if (!CopyFile(source, destination)) return false;
    if (!DeleteFile(source)) {
        DeleteFile(destination);  // never two copies
        return false;
    }
    return true;
}

int32_t MoveObject(const FSRef& item, const FSRef& destinationFolder, FSRef* newRef) {
    struct stat a{}, b{};
    std::string target = AppendPath(destinationFolder.path, LeafName(item.path));
    if (::lstat(item.path.c_str(), &a) == 0 && ::lstat(destinationFolder.path.c_str(), &b) == 0 &&
        a.st_dev != b.st_dev) {
        // The copy is made under a free name first, so an existing item of the same name is
        // replaced only by a complete copy and never lost to a failed one.
        std::string temp;
        for (int n = 0; n < 100 && temp.empty(); ++n) {
            std::string candidate = AppendPath(destinationFolder.path, "." + LeafName(item.path) + ".moving." + std::to_string(n));
            if (!Exists(candidate)) temp = candidate;
        }
        if (temp.empty()) return kDuplicateName;
        if (!copyTree(item.path, temp)) {
            DeleteFile(temp);
            return -36;
        }
        if (Exists(target)) {
            if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) {
                int32_t status = errnoStatus();
                DeleteFile(temp);
                return status;
            }
            DeleteFile(temp);  // now the item that was replaced
        } else if (::rename(temp.c_str(), target.c_str()) != 0) {
            int32_t status = errnoStatus();
            DeleteFile(temp);
            return status;
        }
        DeleteFile(item.path);
        if (newRef) newRef->path = target;
        return kNoErr;
    }
    if (Exists(target)) return kDuplicateName;
    if (::rename(item.path.c_str(), target.c_str()) != 0) return errnoStatus();
    if (newRef) newRef->path = target;
    return kNoErr;
}

bool SwapObjects(const std::string& first, const std::string& second) {
    bool firstExists = Exists(first), secondExists = Exists(second);
    bool firstFolder = firstExists && isFolder(first), secondFolder = secondExists && isFolder(second);
    auto moveInto = [](const std::string& item, const std::string& folder, const std::string& newName) {
        FSRef itemRef, folderRef, moved;
        if (!PathToFSRef(item, itemRef) || !PathToFSRef(folder, folderRef)) return false;
        if (MoveObject(itemRef, folderRef, &moved) != kNoErr) return false;
        return moved.path == AppendPath(folder, newName) || renameTo(moved.path, AppendPath(folder, newName));
    };
    if ((firstFolder && (!secondExists || secondFolder)) || (!firstExists && secondFolder)) {
        if (firstExists && secondExists) {
            std::string p1 = ParentPath(first), p2 = ParentPath(second);
            if (!Exists(p1) || !Exists(p2)) return false;
            std::string temp;
            for (int i = 0; i < 32 && temp.empty(); ++i) {
                std::string candidate = AppendPath(p1, "TempSwap." + std::to_string(i));
                if (!Exists(candidate)) temp = candidate;
            }
            if (temp.empty()) return false;
            if (renameTo(first, temp) && moveInto(second, p1, LeafName(first)))
                moveInto(temp, p2, LeafName(second));
            return true;
        }
        const std::string& from = firstExists ? first : second;
        const std::string& to = firstExists ? second : first;
        std::string parent = ParentPath(to);
        if (!Exists(parent) && !CreateDirectoryPath(parent)) return false;
        return moveInto(from, parent, LeafName(to));
    }
    if (firstExists) Unlock(first);
    if (secondExists) Unlock(second);
    if (!firstExists && !secondExists) return false;
    if (firstExists != secondExists) {
        const std::string& from = firstExists ? first : second;
        const std::string& to = firstExists ? second : first;
        if (!CopyFile(from, to)) return false;
        if (!DeleteFile(from)) {
            DeleteFile(to);
            return false;
        }
        return true;
    }
    std::string backup;
    for (int i = 0; i < 32 && backup.empty(); ++i) {
        std::string candidate = first + "." + std::to_string(i);
        if (!Exists(candidate)) backup = candidate;
    }
    if (backup.empty()) return false;
    bool keepBackup = false;
    if (CopyFile(first, backup) && DeleteFile(first)) {
        // The backup now holds the only copy of the first file: it stays unless that content is
        // back at one of the two paths.
        bool copied = CopyFile(second, first);
        bool removed = copied && DeleteFile(second);
        if (!copied) {
            keepBackup = !CopyFile(backup, first);
        } else if (!removed) {
            keepBackup = !(DeleteFile(first) && CopyFile(backup, first));
        } else {
            keepBackup = !CopyFile(backup, second);
        }
    }
    if (!keepBackup) DeleteFile(backup);
    return true;
}

}  // namespace FileSystemUtils
