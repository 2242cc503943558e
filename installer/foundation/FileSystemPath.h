#pragma once
// The installer's one type for a location in the file system, and the mounted volume that holds it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class FileSystemPath {
public:
    // The process's current working folder.
    FileSystemPath();
    // A validated full path; trailing slashes are dropped (except for "/").
    explicit FileSystemPath(const std::string& utf8Path);
    FileSystemPath(const FileSystemPath&) = default;
    FileSystemPath& operator=(const FileSystemPath&) = default;
    ~FileSystemPath() = default;

    std::string AsUTF8String() const { return mPath; }
    std::string AsNative() const { return mPath; }
    std::string NameAsUTF8String() const;
    std::string NameAsNative() const { return NameAsUTF8String(); }
    FileSystemPath Parent() const;

    FileSystemPath& AppendUTF8Segment(const std::string& segment);
    FileSystemPath& AppendNativeSegment(const std::string& segment) { return AppendUTF8Segment(segment); }

    static FileSystemPath PathFromUTF8(const std::string& text);
    static FileSystemPath PathFromNative(const std::string& text) { return PathFromUTF8(text); }

    // True when both name the same file-system object (see the volume's case rule).
    bool operator==(const FileSystemPath& other) const;
    bool operator!=(const FileSystemPath& other) const { return !(*this == other); }

private:
    struct Unchecked {};
    FileSystemPath(Unchecked, std::string text) : mPath(std::move(text)) {}

    std::string mPath;
};

struct FileSystemVolumeData {
    explicit FileSystemVolumeData(const FileSystemPath& root) : mRootPath(root) {}
    FileSystemPath mRootPath;
};

class FileSystemVolume {
public:
    // The volume holding the path or its nearest existing ancestor; throws when none is found.
    explicit FileSystemVolume(const FileSystemPath& path);
    FileSystemVolume(const FileSystemVolume&) = default;
    FileSystemVolume& operator=(const FileSystemVolume&) = default;

    bool RootPath(FileSystemPath& out) const;
    bool IsLocal(bool& out) const;
    bool IsWritable(bool& out) const;
    bool CapacityInBytes(uint64_t& out) const;
    bool FreeSpaceInBytes(uint64_t& out) const;
    bool FriendlyNameUTF8(std::string& out) const;

    bool operator==(const FileSystemVolume& other) const;
    bool operator!=(const FileSystemVolume& other) const { return !(*this == other); }

private:
    std::shared_ptr<FileSystemVolumeData> mData;
};
