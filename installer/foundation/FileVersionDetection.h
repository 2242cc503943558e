#pragma once
// The kind and four-part version of files that payloads install: CMap resources, colour
// profiles, OpenType and Type 1 fonts, Unicode mapping tables, ICU data files, font databases and
// KVQ script files. A plain-function interface with integer result codes over a list of
// versioners, tried in a fixed order until one claims the file.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

extern "C" {

// Four components, most significant first; -1 means "not set".
typedef struct VFV_FileVersion {
    int32_t components[4];
} VFV_FileVersion;

typedef uint32_t VFV_FileType;

// 0 recognised; 1 not recognised (or an internal failure); 2 empty path or unreadable file;
// 4 a null argument.
int VFV_GetFileVersion(const char* path, VFV_FileVersion* version, VFV_FileType* type);
// 0 with *result -1, 0 or 1; 4 for a null argument or an unset component; 1 on internal failure.
int VFV_CompareVersions(const VFV_FileVersion* first, const VFV_FileVersion* second, int* result);
// The first failing lookup's code; 5 when requireSameType is set and the kinds differ; otherwise
// the comparison's code.
int VFV_CompareFiles(const char* firstPath, const char* secondPath, int requireSameType, int* result);
}

enum : VFV_FileType {
    kVFVColorProfile = 2,
    kVFVOpenTypeFont = 3,
    kVFVType1Font = 4,
    kVFVUnicodeMap = 5,
    kVFVICUData = 6,
    kVFVFontDatabase = 7,
    kVFVCMap = 8,
    kVFVKVQScript = 9,
};

class VersionerABC {
public:
    // True when this versioner claims the file; then all four components and the type are set.
    // False leaves both untouched.
    virtual bool VersionFile(const std::string& path, VFV_FileVersion& version, VFV_FileType& type) = 0;
    virtual ~VersionerABC() = default;
};

template <typename T> class Versioner : public VersionerABC {
public:
    static std::unique_ptr<VersionerABC> CreateVersioner() { return std::unique_ptr<VersionerABC>(new T()); }
};

#define VFV_DECLARE_VERSIONER(Name)                                                                   \
    class Name : public Versioner<Name> {                                                              \
    public:                                                                                            \
        bool VersionFile(const std::string& path, VFV_FileVersion& version, VFV_FileType& type) override; \
    };
VFV_DECLARE_VERSIONER(CMapVersioner)
VFV_DECLARE_VERSIONER(ColorProfileVersioner)
VFV_DECLARE_VERSIONER(OTFFontVersioner)
VFV_DECLARE_VERSIONER(PFBFontVersioner)
VFV_DECLARE_VERSIONER(UnicodeMapVersioner)
VFV_DECLARE_VERSIONER(ICUVersioner)
VFV_DECLARE_VERSIONER(FontDatabaseVersioner)
VFV_DECLARE_VERSIONER(KVQVersioner)
#undef VFV_DECLARE_VERSIONER

class VersionFactory {
public:
    using CreateFunction = std::unique_ptr<VersionerABC> (*)();
    static bool RegisterVersionMethod(CreateFunction create);
    static std::vector<CreateFunction>& GetVersionerFuncs();
    static bool GetFileVersion(const std::string& path, VFV_FileVersion& version, VFV_FileType& type);
};

namespace VersionOps {
std::vector<int> VersionToVector(const VFV_FileVersion& version);
template <typename Compare> bool CompareVersions(const VFV_FileVersion& first, const VFV_FileVersion& second, Compare less) {
    std::vector<int> a = VersionToVector(first), b = VersionToVector(second);
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), less);
}
}  // namespace VersionOps

bool DoesFilePathExist(const std::string& path);
bool UTF8ToPlatformFilePath(const std::string& utf8, std::string& platformPath);
bool ReadFileBytes(const std::string& path, unsigned long maxBytes, std::vector<char>& bytes);
