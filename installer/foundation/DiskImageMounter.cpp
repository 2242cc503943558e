#include "installer/foundation/DiskImageMounter.h"

#include <cstdlib>
#include <mutex>

#include "installer/foundation/ExecUtils.h"
#include "installer/foundation/FileSystemUtils.h"
#include "platform/fs/plist.h"

namespace {

std::mutex gToolMutex;
std::string gToolPath;

const platform::plist::Value* Lookup(const platform::plist::Dictionary& dictionary, const char* key) {
    auto found = dictionary.find(key);
    return found == dictionary.end() ? nullptr : &found->second;
}

bool ToolExists(const std::string& tool) {
    try {
        return FileSystemUtils::Exists(FileSystemPath(tool));
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

std::string DiskImageMounter::DiskImageToolPath() {
    std::lock_guard<std::mutex> lock(gToolMutex);
    if (!gToolPath.empty()) return gToolPath;
    const char* fromEnvironment = std::getenv("VELMOR_DISK_IMAGE_TOOL");
    return fromEnvironment && *fromEnvironment ? fromEnvironment : "/usr/bin/hdiutil";
}

void DiskImageMounter::SetDiskImageToolPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(gToolMutex);
    gToolPath = path;
}

DiskImageMounter::DiskImageMounter(const FileSystemPath& imagePath) : mImagePath(imagePath), mIsMounted(false) {}

DiskImageMounter::~DiskImageMounter() {
    try {
        Unmount();
        if (mPrivateMountPoint) FileSystemUtilsMac::DeleteDirectory(*mPrivateMountPoint);
    } catch (...) {
    }
}

bool DiskImageMounter::MountHidden() {
    if (mIsMounted) return false;
    if (!mPrivateMountPoint) {
        FileSystemPath folder;
        if (!FileSystemUtilsMac::CreateTemporaryDirectory(folder)) return false;
        mPrivateMountPoint = std::make_shared<FileSystemPath>(folder);
    }
    return MountAtPath(*mPrivateMountPoint, kPrivate | kReadOnly);
}

bool DiskImageMounter::MountAtPath(const FileSystemPath& mountFolder, unsigned flags) {
    if (mIsMounted) return false;
    std::string tool = DiskImageToolPath();
    if (!ToolExists(tool)) return false;
    std::vector<std::string> arguments{tool, "attach"};
    if (flags & kPrivate) arguments.push_back("-private");
    if (flags & kReadOnly) arguments.push_back("-readonly");
    arguments.insert(arguments.end(), {"-mountpoint", mountFolder.AsUTF8String(), "-plist", mImagePath.AsUTF8String()});
    bool ioError = false;
    int code = ExecUtils::RunExecutable(arguments, nullptr, 0, &mMountOutput, ioError, true);
    mIsMounted = code == 0;
    if (ioError) mMountOutput.clear();
    return mIsMounted;
}

bool DiskImageMounter::ExtractInfoFromMountOutput(const std::vector<unsigned char>& output, FileSystemPath& mountPoint,
                                                  FileSystemPath& devEntry) {
    auto parsed = platform::plist::parseXML(std::string(output.begin(), output.end()));
    if (!parsed || parsed->kind() != platform::plist::Value::Kind::Dictionary) return false;
    const platform::plist::Value* entities = Lookup(parsed->dictionary(), "system-entities");
    if (!entities || entities->kind() != platform::plist::Value::Kind::Array) return false;
    for (const auto& entity : entities->array()) {
        if (entity.kind() != platform::plist::Value::Kind::Dictionary) continue;
        const auto* mount = Lookup(entity.dictionary(), "mount-point");
        const auto* device = Lookup(entity.dictionary(), "dev-entry");
        using Kind = platform::plist::Value::Kind;
        if (!mount || !device || mount->kind() != Kind::String || device->kind() != Kind::String) continue;
        if (mount->string().empty() || device->string().empty()) continue;
        mountPoint = FileSystemPath(mount->string());
        devEntry = FileSystemPath(device->string());
        return true;
    }
    return false;
}

bool DiskImageMounter::GetMountPoint(FileSystemPath& out) const {
    FileSystemPath mount, device;
    if (!ExtractInfoFromMountOutput(mMountOutput, mount, device)) return false;
    out = mount;
    return true;
}

bool DiskImageMounter::GetDevEntry(FileSystemPath& out) const {
    FileSystemPath mount, device;
    if (!ExtractInfoFromMountOutput(mMountOutput, mount, device)) return false;
    out = device;
    return true;
}

bool DiskImageMounter::Unmount() {
    if (!mIsMounted) {
        mMountOutput.clear();
        return true;
    }
    FileSystemPath target;
    if (!GetDevEntry(target) && !GetMountPoint(target)) return false;
    std::string tool = DiskImageToolPath();
    if (!ToolExists(tool)) return false;
    // The eject's output is kept apart: the attach output must stay readable for another try.
    std::vector<unsigned char> ejectOutput;
    bool ioError = false;
    int code = ExecUtils::RunExecutable({tool, "eject", target.AsUTF8String()}, nullptr, 0, &ejectOutput, ioError, true);
    if (code != 0) return false;
    mIsMounted = false;
    mMountOutput.clear();
    return true;
}
