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

// Extended attributes (the Finder information) go with the data.
void copyAttributes(int from, int to) {
    ssize_t size = ::flistxattr(from, nullptr, 0);
    if (size <= 0) return;
    std::vector<char> names(static_cast<size_t>(size));
    size = ::flistxattr(from, names.data(), names.size());
    for (ssize_t i = 0; i < size; i += ssize_t(std::strlen(names.data() + i)) + 1) {
        const char* name = names.data() + i;
        ssize_t n = ::fgetxattr(from, name, nullptr, 0);
        if (n < 0) continue;
        std::vector<char> value(size_t(n) + 1);
        n = ::fgetxattr(from, name, value.data(), value.size());
        if (n >= 0) ::fsetxattr(to, name, value.data(), size_t(n), 0);
    }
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
    if (ok) {
        copyAttributes(in, out);
        ::fchmod(out, st.st_mode & 07777);
        timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out, times);
    }
    ok = (::close(out) == 0) && ok;
    ::close(in);
    if (!ok) ::unlink(destination.c_str());  // never a partial copy
    return ok;
}

bool MoveRenameFile(const std::string& source, const std::string& destination) {
    FSRef src, parent;
    if (!PathToFSRef(source, src) || !PathToFSRef(ParentPath(destination), parent) || isFolder(source)) return false;
    if (Exists(destination)) return false;
    return renameTo(source, destination);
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
        FSRef existing;
        if (PathToFSRef(target, existing)) DeleteFile(target);  // an item of the same name is replaced
        if (!copyTree(item.path, target)) {
            DeleteFile(target);
            return -36;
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
