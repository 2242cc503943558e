#pragma once
// Attaches one payload disk image read-only at a private mount folder with the disk-image tool,
// reads where it went from the tool's property-list output, and ejects it again.
#include <memory>
#include <string>
#include <vector>

#include "installer/foundation/FileSystemPath.h"

class DiskImageMounter {
public:
    enum MountFlags { kPrivate = 1, kReadOnly = 2 };

    explicit DiskImageMounter(const FileSystemPath& imagePath);
    ~DiskImageMounter();
    DiskImageMounter(const DiskImageMounter&) = delete;
    DiskImageMounter& operator=(const DiskImageMounter&) = delete;

    bool IsMounted() const { return mIsMounted; }
    bool MountHidden();
    bool MountAtPath(const FileSystemPath& mountFolder, unsigned flags);
    bool GetMountPoint(FileSystemPath& out) const;
    bool GetDevEntry(FileSystemPath& out) const;
    bool Unmount();

    static bool ExtractInfoFromMountOutput(const std::vector<unsigned char>& output, FileSystemPath& mountPoint,
                                           FileSystemPath& devEntry);

    // The disk-image tool: "/usr/bin/hdiutil" unless VELMOR_DISK_IMAGE_TOOL names another program
    // or a path was set here.
    static std::string DiskImageToolPath();
    static void SetDiskImageToolPath(const std::string& path);

private:
    FileSystemPath mImagePath;
    std::shared_ptr<FileSystemPath> mPrivateMountPoint;
    bool mIsMounted;
    std::vector<unsigned char> mMountOutput;
};
