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
int32_t DeleteFolder(const FSRef& folder);
bool IsLocked(const FSRef& ref);

// Copy, move and swap.
bool CopyFile(const std::string& source, const std::string& destination);
bool MoveRenameFile(const std::string& source, const std::string& destination);
bool MoveFile(const std::string& source, const std::string& destination);
bool SwapObjects(const std::string& first, const std::string& second);
int32_t MoveObject(const FSRef& item, const FSRef& destinationFolder, FSRef* newRef);
int32_t CopyForkContents(int sourceFd, int destinationFd, void* buffer, size_t bufferSize);

}  // namespace FileSystemUtils
