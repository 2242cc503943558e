#pragma once
// The agent's operations on files and folders named by UTF-8 absolute POSIX paths.
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>

#include "uploadagent/utils/FolderFinder.h"

namespace FileSystemUtils {

class path_invalid_error : public std::runtime_error {
public:
    explicit path_invalid_error(const std::string& path) : std::runtime_error(path), mPath(path) {}
    const std::string& path() const { return mPath; }

private:
    std::string mPath;
};

// The volume (file system) that holds a path; values are read once, at construction.
class DiskPartition {
public:
    explicit DiskPartition(const std::string& path);
    DiskPartition(const DiskPartition& other);
    DiskPartition& operator=(const DiskPartition& other);
    virtual ~DiskPartition();
    virtual std::string Name() const;
    virtual std::string RootPath() const;
    virtual uint64_t CapacityInBytes() const;
    virtual uint64_t FreeSpaceInBytes() const;

private:
    struct Record {
        int16_t volume = 0;
        uint64_t capacity = 0;
        uint64_t freeSpace = 0;
        std::string name;
        std::string rootPath;
    };
    std::unique_ptr<Record> mRecord;
};

// Status codes of the low-level helpers (0 is no error).
enum : int32_t {
    kNoErr = 0,
    kFileNotFound = -43,
    kVolumeHardwareLocked = -44,
    kFileLocked = -45,
    kVolumeSoftwareLocked = -46,
    kDuplicateName = -48,
    kParamErr = -50,
    kNotAFolder = -120,
    kNoMoreItems = -1417,
    kUnimplemented = -4,
};

// Path strings: pure string operations.
std::string PathSeparator();
char PathSeparatorChar();
std::string ParentPath(const std::string& path);
std::string LeafName(const std::string& path);
// Throws std::invalid_argument for an empty path or component.
std::string AppendPath(const std::string& path, const std::string& component);

bool Exists(const std::string& path);
bool DeleteFile(const std::string& path);
bool DeleteDirectory(const std::string& path, bool recursive);
bool CreateDirectoryPath(const std::string& path);
bool CreateFile(const std::string& path, bool recreate);
FILE* OpenFile(const std::string& path, const char* mode);
FILE* OpenFile(const char* path, const char* mode);

bool GetModificationDate(const std::string& path, struct timespec& date);
bool GetSizes(const std::string& path, uint64_t& logical, uint64_t& physical);
bool HasFreeSpace(const std::string& path, uint64_t needed, uint64_t& available);
bool Unlock(const std::string& path);
bool Lock(const std::string& path);
bool GetMode(const std::string& path, uint16_t& mode);
bool AddModeBits(const std::string& path, uint16_t bits);
bool SetDefaultMode(const std::string& path);
bool IsPathWritable(const std::string& path, bool& writable);
bool IsReadOnly(const std::string& path, bool& readOnly);
bool GetVersion(const std::string& path, std::string& version);

// Low-level helpers on references.
int32_t CheckLock(const FSRef& ref);

// The caller's access to an item, as the bits of the user-privilege byte.
enum : uint8_t {
    kNoSeeFolders = 0x01,
    kNoSeeFiles = 0x02,
    kNoMakeChanges = 0x04,
    kNotOwner = 0x80,
};
// Owner, group, mode and special words of an item.
struct Permissions {
    uint32_t owner = 0;
    uint32_t group = 0;
    uint32_t mode = 0;
    uint32_t special = 0;
};
// Either output may be null; only what is asked for is read.
int32_t GetUserPrivileges(const FSRef& ref, uint8_t* privileges, Permissions* permissions);

// Shared by every level of a recursive deletion.
struct DeleteState {
    int32_t status = 0;
    uint32_t itemCount = 0;  // items deleted so far
};
// Deletes everything inside a folder, depth first, unlocking locked items on the way.
int32_t DeleteFolderContents(const FSRef& folder, DeleteState& state);
int32_t DeleteFolder(const FSRef& folder);
bool IsLocked(const FSRef& ref);

// Copy, move and swap.
bool CopyFile(const std::string& source, const std::string& destination);
bool MoveRenameFile(const std::string& source, const std::string& destination);
bool MoveFile(const std::string& source, const std::string& destination);
bool SwapObjects(const std::string& first, const std::string& second);
int32_t MoveObject(const FSRef& item, const FSRef& destinationFolder, FSRef* newRef);
int32_t CopyForkContents(int sourceFd, int destinationFd, void* buffer, size_t bufferSize);

// Status of a volume that offers no server-side copy or move.
constexpr int32_t kNoServerCall = kParamErr;
constexpr int32_t kDifferentVolumes = -1303;
// The text encoding that stands for "none given": names are UTF-8 on Linux.
constexpr uint32_t kNoTextEncoding = 0xFFFF;

// A name as a length-prefixed text of at most 27 bytes (volume names) or 31 bytes; output
// holds 32 bytes. Names are UTF-8 whatever encoding is given.
int32_t UnicodeNameToHFSName(size_t length, const char16_t* name, uint32_t encoding, bool isVolumeName,
                             unsigned char* output);
// Mode, times and extended attributes (the Finder information) of source onto destination,
// the "has been inited" Finder flag cleared, the lock only when copyLock is set.
int32_t CopyFileManagerAttributes(const FSRef& source, const FSRef& destination, bool copyLock);
// The file system's own copy (copy_file_range: reflinks, or the server's copy on network
// volumes) of a file into a folder, under the name given or the source's own name.
int32_t CopyFileOnServer(const FSRef& source, const FSRef& destinationFolder, size_t nameLength,
                         const char16_t* name, uint32_t encoding, FSRef* newRef);
// Move and rename in one call on one volume; an existing item of the new name is never replaced.
int32_t MoveRenameOnServer(const FSRef& source, const FSRef& destinationFolder, size_t nameLength,
                           const char16_t* name, uint32_t encoding, FSRef* newRef);

}  // namespace FileSystemUtils
