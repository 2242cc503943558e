// velmor_hdiutil: the disk-image tool for Linux payload media, driven by the installer with the
// command words of the platform's tool.
//   attach [-private] [-readonly] -mountpoint FOLDER [-plist] IMAGE
//     IMAGE is a folder (attached where it is) or a tar archive, optionally compressed, that is
//     unpacked into FOLDER (created when missing, otherwise it must be empty), write protection
//     removed when -readonly is given. Prints the attachment as a property list with -plist.
//   eject DEVICE-OR-MOUNT-POINT
//     removes what attach unpacked. The record of an attachment is dropped only once the eject
//     has succeeded, so a failed eject can be repeated.
// Records of attachments live in run/velmor-disk-images under the system root.
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "platform/proc/Process.h"

namespace {

struct Record {
    std::string kind;  // "unpacked" or "folder"
    bool createdMountPoint = false;
    std::string mountPoint;
};

std::string recordsFolder() { return platform::underSystemRoot("run/velmor-disk-images"); }

bool makeFolders(const std::string& path, mode_t mode) {
    std::string partial;
    std::stringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '/')) {
        if (part.empty()) continue;
        partial += "/" + part;
        if (::mkdir(partial.c_str(), mode) != 0 && errno != EEXIST) return false;
    }
    return true;
}

std::string realPath(const std::string& path) {
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

bool readRecord(const std::string& path, Record& out) {
    std::ifstream in(path);
    std::string created;
    if (!std::getline(in, out.kind) || !std::getline(in, created) || !std::getline(in, out.mountPoint)) return false;
    out.createdMountPoint = created == "1";
    return out.kind == "unpacked" || out.kind == "folder";
}

// A new record file, made with O_EXCL; its path is the attachment's device entry.
std::string writeRecord(const Record& record) {
    std::string folder = recordsFolder();
    if (!makeFolders(folder, 0700)) return {};
    for (int n = 0; n < 100000; ++n) {
        std::string path = folder + "/disk" + std::to_string(n);
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return {};
        }
        std::string text = record.kind + "\n" + (record.createdMountPoint ? "1" : "0") + "\n" + record.mountPoint + "\n";
        bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
        ok = ::close(fd) == 0 && ok;
        if (!ok) {
            ::unlink(path.c_str());
            return {};
        }
        return path;
    }
    return {};
}

std::string escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

void printPlist(const std::string& device, const std::string& mountPoint) {
    std::cout << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                 "\t<key>system-entities</key>\n\t<array>\n\t\t<dict>\n"
                 "\t\t\t<key>content-hint</key>\n\t\t\t<string>Linux_Payload_Media</string>\n"
                 "\t\t\t<key>dev-entry</key>\n\t\t\t<string>" << escape(device) << "</string>\n"
                 "\t\t\t<key>mount-point</key>\n\t\t\t<string>" << escape(mountPoint) << "</string>\n"
                 "\t\t</dict>\n\t</array>\n</dict>\n</plist>\n";
}

int walkMode;  // for nftw callbacks: 0 make writable, 1 remove, 2 write-protect
std::string walkRoot;

int visit(const char* path, const struct stat* info, int type, struct FTW*) {
    if (type == FTW_SL || type == FTW_SLN) {
        if (walkMode == 1 && ::unlink(path) != 0) return 1;
        return 0;
    }
    bool folder = type == FTW_D || type == FTW_DP || type == FTW_DNR;
    if (walkMode == 0) {
        if (folder) ::chmod(path, (info->st_mode & 07777) | S_IRWXU);
        return 0;
    }
    if (walkMode == 2) {
        return ::chmod(path, info->st_mode & 07777 & ~mode_t(0222)) == 0 ? 0 : 1;
    }
    if (walkRoot == path) return 0;
    if (folder) return ::rmdir(path) == 0 ? 0 : 1;
    return ::unlink(path) == 0 ? 0 : 1;
}

bool walk(const std::string& root, int mode) {
    walkMode = mode;
    walkRoot = root;
    int flags = FTW_PHYS | (mode == 1 ? FTW_DEPTH : 0);
    return ::nftw(root.c_str(), visit, 32, flags) == 0;
}

// Removes everything below the folder, and the folder itself when requested.
bool clearFolder(const std::string& folder, bool removeFolder) {
    struct stat info;
    if (::lstat(folder.c_str(), &info) != 0) return errno == ENOENT;
    walk(folder, 0);
    if (!walk(folder, 1)) return false;
    return !removeFolder || ::rmdir(folder.c_str()) == 0;
}

bool folderIsEmpty(const std::string& folder) {
    std::vector<std::string> entries;
    bool empty = true;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") && std::strcmp(entry->d_name, "..")) empty = false;
        }
        ::closedir(dir);
        return empty;
    }
    return false;
}

int attach(const std::vector<std::string>& args) {
    bool readOnly = false, plist = false;
    std::string mountPoint, image;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-private") continue;
        if (a == "-readonly") readOnly = true;
        else if (a == "-plist") plist = true;
        else if (a == "-mountpoint" && i + 1 < args.size()) mountPoint = args[++i];
        else if (!a.empty() && a[0] != '-' && image.empty()) image = a;
        else {
            std::cerr << "velmor_hdiutil: attach: unexpected argument " << a << "\n";
            return 1;
        }
    }
    if (image.empty()) {
        std::cerr << "velmor_hdiutil: attach: no image given\n";
        return 1;
    }
    struct stat info;
    if (::stat(image.c_str(), &info) != 0) {
        std::cerr << "velmor_hdiutil: attach: " << image << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    Record record;
    if (S_ISDIR(info.st_mode)) {
        record.kind = "folder";
        record.mountPoint = realPath(image);
    } else {
        if (mountPoint.empty()) {
            std::cerr << "velmor_hdiutil: attach: -mountpoint is required for an archive\n";
            return 1;
        }
        record.kind = "unpacked";
        if (::mkdir(mountPoint.c_str(), 0755) == 0) {
            record.createdMountPoint = true;
        } else if (errno != EEXIST || !folderIsEmpty(mountPoint)) {
            std::cerr << "velmor_hdiutil: attach: mount point " << mountPoint << " is not an empty folder\n";
            return 1;
        }
        record.mountPoint = realPath(mountPoint);
        int in = -1, out = -1;
        std::vector<std::string> tar = {"/bin/tar", "--extract", "--file", realPath(image), "--directory",
                                        record.mountPoint, "--no-same-owner", "--no-same-permissions"};
        pid_t pid = platform::proc::spawn(tar, {"PATH=/usr/bin:/bin"}, nullptr, in, out);
        int code = platform::proc::kCannotRun;
        if (pid > 0) {
            std::vector<unsigned char> ignored;
            platform::proc::exchange(in, nullptr, 0, out, &ignored, true);
            code = platform::proc::waitForExit(pid);
        }
        if (code != 0) {
            clearFolder(record.mountPoint, record.createdMountPoint);
            std::cerr << "velmor_hdiutil: attach: " << image << " could not be unpacked\n";
            return 1;
        }
        if (readOnly && !walk(record.mountPoint, 2)) {
            clearFolder(record.mountPoint, record.createdMountPoint);
            std::cerr << "velmor_hdiutil: attach: could not protect " << record.mountPoint << "\n";
            return 1;
        }
    }
    std::string device = writeRecord(record);
    if (device.empty()) {
        if (record.kind == "unpacked") clearFolder(record.mountPoint, record.createdMountPoint);
        std::cerr << "velmor_hdiutil: attach: cannot record the attachment\n";
        return 1;
    }
    if (plist) printPlist(device, record.mountPoint);
    else std::cout << device << "\t" << record.mountPoint << "\n";
    return 0;
}

int eject(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::cerr << "velmor_hdiutil: eject: give one device or mount point\n";
        return 1;
    }
    std::string folder = recordsFolder();
    std::string recordPath;
    Record record;
    std::string wanted = args[0];
    if (wanted.rfind(folder + "/", 0) == 0 && readRecord(wanted, record)) {
        recordPath = wanted;
    } else if (DIR* dir = ::opendir(folder.c_str())) {
        std::string real = realPath(wanted);
        while (dirent* entry = ::readdir(dir)) {
            std::string path = folder + "/" + entry->d_name;
            Record candidate;
            if (entry->d_name[0] != '.' && readRecord(path, candidate) &&
                (candidate.mountPoint == wanted || (!real.empty() && candidate.mountPoint == real))) {
                recordPath = path;
                record = candidate;
                break;
            }
        }
        ::closedir(dir);
    }
    if (recordPath.empty()) {
        std::cerr << "velmor_hdiutil: eject: " << wanted << " is not attached\n";
        return 1;
    }
    if (record.kind == "unpacked" && !clearFolder(record.mountPoint, record.createdMountPoint)) {
        std::cerr << "velmor_hdiutil: eject: could not remove " << record.mountPoint << "\n";
        return 1;
    }
    ::unlink(recordPath.c_str());
    std::cout << "\"" << wanted << "\" ejected.\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + std::min(argc, 2), argv + argc);
    std::string verb = argc > 1 ? argv[1] : "";
    if (verb == "attach") return attach(args);
    if (verb == "eject" || verb == "detach") return eject(args);
    std::cerr << "usage: velmor_hdiutil attach [-private] [-readonly] -mountpoint FOLDER [-plist] IMAGE\n"
                 "       velmor_hdiutil eject DEVICE\n";
    return 1;
}
