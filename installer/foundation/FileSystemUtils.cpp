#include "installer/foundation/FileSystemUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include "installer/foundation/MacUtils.h"
#include "platform/folders.h"
#include "platform/fs/fs.h"

namespace {

bool lstatOf(const FileSystemPath& path, struct stat& st) {
    return ::lstat(path.AsUTF8String().c_str(), &st) == 0;
}

bool isExistingRegularFile(const FileSystemPath& path) {
    struct stat st {};
    return lstatOf(path, st) && S_ISREG(st.st_mode);
}

// Removes a temporary name we made while it still is our untouched empty file.
void discardPlaceholder(const FileSystemPath& path) {
    struct stat st {};
    if (lstatOf(path, st) && S_ISREG(st.st_mode) && st.st_size == 0 && st.st_uid == ::geteuid())
        ::unlink(path.AsUTF8String().c_str());
}

// Moves a regular file onto a temporary name made for it (which the move replaces).
bool moveOntoPlaceholder(const FileSystemPath& source, const FileSystemPath& placeholder) {
    const std::string from = source.AsUTF8String();
    const std::string to = placeholder.AsUTF8String();
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    if (errno != EXDEV) {
        discardPlaceholder(placeholder);
        return false;
    }
    if (platform::fs::copyFile(from, to, platform::fs::CopyTarget::Placeholder) != 0) {
        discardPlaceholder(placeholder);
        return false;
    }
    if (::remove(from.c_str()) == 0) return true;
    ::unlink(to.c_str());
    return false;
}

// The folder for items to be thrown away, on the volume when it has one.
bool GetDestructiveTempPreferringVolume(const FileSystemVolume& volume, FileSystemPath& out) {
    FileSystemPath root;
    volume.RootPath(root);
    std::string folder;
    if (auto mount = platform::fs::mountAt(root.AsUTF8String());
        mount && MacUtils::StdStringFindFolder(mount->refNum, platform::folder::ChewableItems, true, folder)) {
        out = FileSystemPath(folder);
        return true;
    }
    if (MacUtils::StdStringFindFolder(-32765, platform::folder::ChewableItems, true, folder)) {
        out = FileSystemPath(folder);
        return true;
    }
    return false;
}

}  // namespace

bool FileSystemUtils::Exists(const FileSystemPath& path) {
    struct stat st {};
    return lstatOf(path, st);
}

bool FileSystemUtils::IsDirectory(const FileSystemPath& path, bool& isDirectory) {
    struct stat st {};
    if (!lstatOf(path, st)) return false;
    isDirectory = S_ISDIR(st.st_mode);
    return true;
}

bool FileSystemUtilsMac::IsRegularFile(const FileSystemPath& path, bool& isRegular) {
    struct stat st {};
    if (!lstatOf(path, st)) return false;
    isRegular = S_ISREG(st.st_mode);
    return true;
}

bool FileSystemUtilsMac::IsSymlink(const FileSystemPath& path, bool& isSymlink) {
    struct stat st {};
    if (!lstatOf(path, st)) return false;
    isSymlink = S_ISLNK(st.st_mode);
    return true;
}

bool FileSystemUtilsMac::GetDataLength(const FileSystemPath& path, uint64_t& length) {
    struct stat st {};
    if (!lstatOf(path, st) || !S_ISREG(st.st_mode)) return false;
    length = uint64_t(st.st_size);
    return true;
}

bool FileSystemUtilsMac::GetMode(const FileSystemPath& path, unsigned short& mode) {
    struct stat st {};
    if (!lstatOf(path, st) || S_ISLNK(st.st_mode)) return false;
    mode = static_cast<unsigned short>(st.st_mode & 0xFFF);
    return true;
}

bool FileSystemUtilsMac::GetOwnerGroup(const FileSystemPath& path, unsigned int& owner, unsigned int& group) {
    struct stat st {};
    if (!lstatOf(path, st) || S_ISLNK(st.st_mode)) return false;
    owner = st.st_uid;
    group = st.st_gid;
    return true;
}

bool FileSystemUtilsMac::SetMode(const FileSystemPath& path, unsigned short mode) {
    return platform::fs::setMode(path.AsUTF8String(), mode & 0xFFF) == 0;
}

bool FileSystemUtilsMac::SetOwnerGroup(const FileSystemPath& path, unsigned int owner, unsigned int group) {
    return platform::fs::setOwner(path.AsUTF8String(), owner, group) == 0;
}

bool FileSystemUtils::DeleteFile(const FileSystemPath& path) { return ::remove(path.AsUTF8String().c_str()) == 0; }

bool FileSystemUtilsMac::DeleteDirectory(const FileSystemPath& path) {
    return ::rmdir(path.AsUTF8String().c_str()) == 0;
}

bool FileSystemUtilsMac::CreateSymlink(const FileSystemPath& path, const std::string& target) {
    return ::symlink(target.c_str(), path.AsUTF8String().c_str()) == 0;
}

bool FileSystemUtils::SetWorkingDirectory(const FileSystemPath& path) {
    return ::chdir(path.AsUTF8String().c_str()) == 0;
}

bool FileSystemUtilsMac::CreateDirectory(const FileSystemPath& path, unsigned short mode, bool force) {
    const std::string text = path.AsUTF8String();
    if (::mkdir(text.c_str(), mode & 0xFFF) != 0) return false;
    if (force && platform::fs::setMode(text, mode & 0xFFF) != 0) {
        ::rmdir(text.c_str());
        return false;
    }
    return true;
}

bool FileSystemUtilsMac::CreateDirectoryPath(const FileSystemPath& path, unsigned short mode, bool force) {
    if (FileSystemUtils::Exists(path)) return true;
    const FileSystemPath parent = path.Parent();
    if (parent.AsUTF8String() != path.AsUTF8String() && !CreateDirectoryPath(parent, mode, force)) return false;
    return CreateDirectory(path, mode, force);
}

bool FileSystemUtilsMac::GetSymlinkDestination(const FileSystemPath& path, std::string& target) {
    char buffer[1024];
    const ssize_t n = ::readlink(path.AsUTF8String().c_str(), buffer, sizeof buffer);
    if (n < 0) return false;
    target.assign(buffer, size_t(n));
    return true;
}

bool FileSystemUtils::ChildrenForDirectory(const FileSystemPath& path, std::vector<FileSystemPath>& children) {
    DIR* dir = ::opendir(path.AsUTF8String().c_str());
    if (dir == nullptr) return false;
    children.clear();
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            const bool ended = errno == 0;
            ::closedir(dir);
            return ended;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        FileSystemPath child(path);
        children.push_back(child.AppendUTF8Segment(name));
    }
}

bool FileSystemUtils::LoadFileContents(const FileSystemPath& path, std::vector<unsigned char>& contents) {
    struct stat st {};
    const std::string text = path.AsUTF8String();
    if (::stat(text.c_str(), &st) != 0) return false;
    if (st.st_size <= 0) {
        contents.clear();
        return true;
    }
    const int fd = ::open(text.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    contents.assign(size_t(st.st_size), 0);
    // A single read may return less for large files; read until the size is reached or the file ends.
    size_t done = 0;
    while (done < contents.size()) {
        const ssize_t n = ::read(fd, contents.data() + done, contents.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    ::close(fd);
    return done == contents.size();
}

bool FileSystemUtils::GetTempDirectory(FileSystemPath& out) {
    auto folder = platform::specialFolder(platform::Domain::Local, platform::folder::Temporary, true);
    out = FileSystemPath(folder ? *folder : platform::underSystemRoot("tmp"));
    return true;
}

bool FileSystemUtils::TempFilenameInDirectory(const FileSystemPath& folder, FileSystemPath& out) {
    FileSystemPath prefix(folder);
    prefix.AppendUTF8Segment(".temp");
    auto name = platform::fs::createTempFile(prefix.AsUTF8String());
    if (!name) return false;
    try {
        out = FileSystemPath(*name);
    } catch (...) {
        ::unlink(name->c_str());
        throw;
    }
    return true;
}

bool FileSystemUtilsMac::CreateTemporaryDirectory(FileSystemPath& out) {
    FileSystemPath prefix;
    FileSystemUtils::GetTempDirectory(prefix);
    prefix.AppendUTF8Segment(".tempdir");
    auto name = platform::fs::createTempFolder(prefix.AsUTF8String(), 8);
    if (!name) return false;
    out = FileSystemPath(*name);
    return true;
}

bool FileSystemUtils::CopyFile(const FileSystemPath& source, const FileSystemPath& destination) {
    // A missing source or destination folder makes the copy's own opening fail.
    return platform::fs::copyFile(source.AsUTF8String(), destination.AsUTF8String(),
                                  platform::fs::CopyTarget::New) == 0;
}

bool FileSystemUtils::MoveFile(const FileSystemPath& source, const FileSystemPath& destination) {
    if (!isExistingRegularFile(source) || Exists(destination)) return false;
    const std::string from = source.AsUTF8String();
    const std::string to = destination.AsUTF8String();
    // Never replaces an entry that appeared meanwhile.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EINVAL && !Exists(destination) && ::rename(from.c_str(), to.c_str()) == 0) return true;
    if (!CopyFile(source, destination)) return false;
    if (::remove(from.c_str()) == 0) return true;
    ::unlink(to.c_str());
    return false;
}

bool FileSystemUtils::CopyFileToTemp(const FileSystemPath& source, FileSystemPath& out) {
    if (!isExistingRegularFile(source)) return false;
    FileSystemPath folder;
    GetTempDirectory(folder);
    if (!TempFilenameInDirectory(folder, out)) return false;
    return platform::fs::copyFile(source.AsUTF8String(), out.AsUTF8String(), platform::fs::CopyTarget::Placeholder) == 0;
}

bool FileSystemUtilsMac::MoveFileToSiblingTemp(const FileSystemPath& source, FileSystemPath& out) {
    if (!isExistingRegularFile(source)) return false;
    if (!FileSystemUtils::TempFilenameInDirectory(source.Parent(), out)) return false;
    return moveOntoPlaceholder(source, out);
}

bool FileSystemUtilsMac::MoveFileToTemp(const FileSystemPath& source, FileSystemPath& out) {
    if (!isExistingRegularFile(source)) return false;
    const FileSystemVolume volume(source);
    FileSystemPath folder;
    if (!GetDestructiveTempPreferringVolume(volume, folder)) return false;
    if (!FileSystemUtils::TempFilenameInDirectory(folder, out)) return false;
    return moveOntoPlaceholder(source, out);
}

bool FileSystemUtils::SwapFiles(const FileSystemPath& first, const FileSystemPath& second) {
    if (!isExistingRegularFile(first) || !isExistingRegularFile(second)) return false;
    if (!platform::fs::identity(first.AsUTF8String()) || !platform::fs::identity(second.AsUTF8String())) return false;
    if (platform::fs::exchange(first.AsUTF8String(), second.AsUTF8String()) == 0) return true;

    FileSystemPath aside;
    if (!FileSystemUtilsMac::MoveFileToSiblingTemp(first, aside)) return false;
    if (!MoveFile(second, first)) {
        if (!MoveFile(aside, first)) throw std::runtime_error("Unable to restore first file in failed SwapFiles operation.");
        return false;
    }
    if (MoveFile(aside, second)) return true;
    if (!MoveFile(first, second)) throw std::runtime_error("Unable to restore both files in failed SwapFiles operation.");
    if (!MoveFile(aside, first)) throw std::runtime_error("Unable to restore file in failed SwapFiles operation.");
    return false;
}

bool FileSystemUtils::ExpandInlineFolderTokens(const std::string&, FileSystemPath&) { return false; }
