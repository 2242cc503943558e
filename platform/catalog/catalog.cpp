#include "platform/catalog/catalog.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace platform::catalog {

namespace {

const char* const kFinderInfoAttribute = "user.velmor.FinderInfo";
const char* const kLockedAttribute = "user.velmor.locked";
constexpr size_t kFinderInfoSize = 32;

void put16(unsigned char* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
void put32(unsigned char* p, uint32_t v)
{
    put16(p, uint16_t(v >> 16));
    put16(p + 2, uint16_t(v));
}
uint16_t get16(const unsigned char* p)
{
    return uint16_t(p[0] << 8 | p[1]);
}
uint32_t get32(const unsigned char* p)
{
    return uint32_t(get16(p)) << 16 | get16(p + 2);
}

int unsupported(int error)
{
    return error == EOPNOTSUPP ? ENOTSUP : error;
}

int run(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    int error = posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (error)
        return error;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return errno;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return EINTR;
}

}  // namespace

int readFinderInfo(const std::string& path, FinderInfo& info)
{
    info = {};
    unsigned char raw[kFinderInfoSize] = {};
    ssize_t n = lgetxattr(path.c_str(), kFinderInfoAttribute, raw, sizeof raw);
    if (n < 0) {
        if (errno == ENODATA) {
            struct stat st;
            return lstat(path.c_str(), &st) == 0 ? 0 : errno;
        }
        return unsupported(errno);
    }
    info.type = get32(raw);
    info.creator = get32(raw + 4);
    info.flags = get16(raw + 8);
    info.locationV = int16_t(get16(raw + 10));
    info.locationH = int16_t(get16(raw + 12));
    return 0;
}

int writeFinderInfo(const std::string& path, const FinderInfo& info)
{
    unsigned char raw[kFinderInfoSize] = {};
    // Keep the bytes this layer does not interpret.
    lgetxattr(path.c_str(), kFinderInfoAttribute, raw, sizeof raw);
    put32(raw, info.type);
    put32(raw + 4, info.creator);
    put16(raw + 8, info.flags);
    put16(raw + 10, uint16_t(info.locationV));
    put16(raw + 12, uint16_t(info.locationH));
    if (lsetxattr(path.c_str(), kFinderInfoAttribute, raw, sizeof raw, 0) != 0)
        return unsupported(errno);
    return 0;
}

bool isLocked(const std::string& path)
{
    char value;
    return lgetxattr(path.c_str(), kLockedAttribute, &value, 1) >= 0;
}

int setLocked(const std::string& path, bool locked)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return errno;
    if (S_ISLNK(st.st_mode))
        return EPERM;
    if (locked) {
        if (lsetxattr(path.c_str(), kLockedAttribute, "1", 1, 0) != 0)
            return unsupported(errno);
        if (chmod(path.c_str(), st.st_mode & 07555) != 0)
            return errno;
        return 0;
    }
    if (lremovexattr(path.c_str(), kLockedAttribute) != 0 && errno != ENODATA)
        return unsupported(errno);
    if (!(st.st_mode & S_IWUSR) && chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0)
        return errno;
    return 0;
}

int dates(const std::string& path, int64_t& created, int64_t& modified)
{
    struct statx sx;
    if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_CTIME | STATX_MTIME, &sx) != 0)
        return errno;
    created = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_ctime.tv_sec;
    modified = sx.stx_mtime.tv_sec;
    return 0;
}

int makeRef(const std::string& path, NodeRef& ref)
{
    ref = {};
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return errno;
    ref.device = st.st_dev;
    ref.inode = st.st_ino;
    return 0;
}

std::string findProgram(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return access(name.c_str(), X_OK) == 0 ? name : std::string();
    const char* path = std::getenv("PATH");
    std::string list = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        std::string folder = list.substr(start, end - start);
        if (!folder.empty()) {
            std::string candidate = folder + "/" + name;
            struct stat st;
            if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

int openWithSystem(const std::string& path, const std::string& opener)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return errno;
    if (S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0)
        return run({path});
    std::string program = findProgram(opener.empty() ? "xdg-open" : opener);
    if (program.empty())
        return ENOENT;
    return run({program, path});
}

}  // namespace platform::catalog
