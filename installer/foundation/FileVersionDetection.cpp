#include "installer/foundation/FileVersionDetection.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>
#include <regex>

// ---------------------------------------------------------------------------------------------
// Files

bool DoesFilePathExist(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return in.is_open();
}

bool UTF8ToPlatformFilePath(const std::string& utf8, std::string& platformPath) {
    platformPath = utf8;
    return !platformPath.empty();
}

bool ReadFileBytes(const std::string& path, unsigned long maxBytes, std::vector<char>& bytes) {
    bytes.assign(maxBytes, 0);
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) return false;
    in.read(bytes.data(), std::streamsize(maxBytes));
    if (in.bad()) return false;
    bytes.resize(size_t(in.gcount()));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Versioners

namespace {

// Patterns are searched over all bytes read, NUL bytes included; "." in the patterns means any
// byte, line ends included, so it is written as [\s\S] for the ECMAScript grammar.
bool Search(const std::vector<char>& bytes, const std::regex& pattern, std::cmatch* match = nullptr) {
    std::cmatch local;
    return std::regex_search(bytes.data(), bytes.data() + bytes.size(), match ? *match : local, pattern);
}

bool NameMatches(const std::string& path, const std::regex& pattern) { return std::regex_search(path, pattern); }

// Component i is the decimal value of group i; an empty group is 0. A number too large for a
// component makes the versioner decline rather than report a wrong version.
bool SetFromGroups(const std::cmatch& match, VFV_FileVersion& version, VFV_FileType& type, VFV_FileType code) {
    int32_t components[4];
    for (int i = 0; i < 4; ++i) {
        const auto& group = match[i + 1];
        components[i] = 0;
        if (!group.matched || group.length() == 0) continue;
        const char* first = group.first;
        while (first + 1 < group.second && *first == '0') ++first;
        auto [end, error] = std::from_chars(first, group.second, components[i]);
        if (error != std::errc() || end != group.second) return false;
    }
    for (int i = 0; i < 4; ++i) version.components[i] = -1;
    std::copy(components, components + 4, version.components);
    type = code;
    return true;
}

struct PatternRule {
    const char* name;  // null: no name test
    unsigned long bytes;
    const char* condition;  // null: none
    const char* version;
    VFV_FileType type;
};

bool VersionByPattern(const PatternRule& rule, const std::string& path, VFV_FileVersion& version, VFV_FileType& type) {
    if (rule.name && !NameMatches(path, std::regex(rule.name))) return false;
    std::vector<char> bytes;
    if (!ReadFileBytes(path, rule.bytes, bytes) || bytes.empty()) return false;
    if (rule.condition && !Search(bytes, std::regex(rule.condition))) return false;
    std::cmatch match;
    if (!Search(bytes, std::regex(rule.version), &match)) return false;
    return SetFromGroups(match, version, type, rule.type);
}

unsigned BigEndian16(const std::vector<char>& bytes, size_t offset) {
    return (unsigned(static_cast<unsigned char>(bytes[offset])) << 8) | static_cast<unsigned char>(bytes[offset + 1]);
}

}  // namespace

bool CMapVersioner::VersionFile(const std::string& path, VFV_FileVersion& version, VFV_FileType& type) {
    static const PatternRule rule{nullptr, 8192, "begincmap",
                                  "/CMapVersion[\\s\\t]+(\\d+)\\.(\\d+)\\.?(\\d*)\\.?(\\d*)[\\s\\t]+def", kVFVCMap};
    return VersionByPattern(rule, path, version, type);
}

bool ColorProfileVersioner::VersionFile(const std::string& path, VFV_FileVersion& version, VFV_FileType& type) {
    // icm, icc, csf and pf at the end of the name, in any case: not ".pfb" (Type 1 fonts).
    static const std::regex name("\\.([iI][cC][mMcC]|[cC][sS][fF]|[pP][fF])$");
    if (!NameMatches(path, name)) return false;
    std::vector<char> bytes;
    if (!ReadFileBytes(path, 1024, bytes) || bytes.size() < 36) return false;
    unsigned year = BigEndian16(bytes, 24), month = BigEndian16(bytes, 26), day = BigEndian16(bytes, 28);
    unsigned hours = BigEndian16(bytes, 30), minutes = BigEndian16(bytes, 32), seconds = BigEndian16(bytes, 34);
    version.components[0] = int32_t(year);
    version.components[1] = int32_t(month);
    version.components[2] = int32_t(day);
    version.components[3] = int32_t(hours * 60 + minutes + (seconds + 1) / 60);
    type = kVFVColorProfile;
    return true;
}

bool OTFFontVersioner::VersionFile(const std::string& path, VFV_FileVersion& version, VFV_FileType& type) {
    static const PatternRule rule{"\\.[oO]{1}[tT]{1}[fF]{1}", 8192, nullptr,
                                  "(\\d+)\\.(\\d+)\\.?(\\d*)\\.?(\\d*);VLMR;", kVFVOpenTypeFont};
    return VersionByPattern(rule, path, version, type);
}

bool PFBFontVersioner::VersionFile(const std::string& path, VFV_FileVersion& version, VFV_FileType& type) {
    static const PatternRule rule{"\\.[pP]{1}[fF]{1}[bB]{1}", 4096, nullptr,
                                  "/version[\\s\\t]+\\((\\d+)\\.(\\d+)\\.?(\\d*)\\.?(\\d*)\\)[\\s\\t]+readonly[\\s\\t]+def",
                                  kVFVType1Font};
    return VersionByPattern(rule, path, version, type);
}

bool UnicodeMapVersioner::VersionFile(const std::string& path, VFV_FileVersion& version, VFV_FileType& type) {
    static const PatternRule rule{nullptr, 4096, nullptr, "##Velmor File Version: (\\d+)\\.(\\d+)\\.?(\\d*)\\.?(\\d*)",
                                  kVFVUnicodeMap};
    return VersionByPattern(rule, path, version, type);
}

bool ICUVersioner::VersionFile(const std::string& path, VFV_FileVersion& version, VFV_FileType& type) {
    std::vector<char> bytes;
    if (!ReadFileBytes(path, 1024, bytes) || bytes.size() < 25) return false;
    if (std::memcmp(&bytes[12], "cnvt", 4) != 0 && std::memcmp(&bytes[12], "CmnD", 4) != 0) return false;
    auto sum = [&bytes](size_t offset) {
        auto at = [&](size_t i) { return int32_t(static_cast<unsigned char>(bytes[offset + i])); };
        return at(0) * 1000 + at(1) * 100 + at(2) * 10 + at(3);
    };
    version.components[0] = sum(16);
    version.components[1] = sum(20);
    version.components[2] = 0;
    version.components[3] = 0;
    type = kVFVICUData;
    return true;
}

bool FontDatabaseVersioner::VersionFile(const std::string& path, VFV_FileVersion& version, VFV_FileType& type) {
    static const PatternRule rule{nullptr, 2048, "Velmor[\\s\\S]+Font[\\s\\S]+Database",
                                  "version=(\\d+)\\.(\\d+)\\.?(\\d*)\\.?(\\d*)", kVFVFontDatabase};
    return VersionByPattern(rule, path, version, type);
}

bool KVQVersioner::VersionFile(const std::string& path, VFV_FileVersion& version, VFV_FileType& type) {
    // The first four-part number behind the marker counts, with all digits of its first part.
    static const PatternRule rule{nullptr, 1024, nullptr,
                                  "@@@BUILDINFO@@@[\\s\\S]*?(\\d+)\\.(\\d+)\\.(\\d+)\\.(\\d+)", kVFVKVQScript};
    return VersionByPattern(rule, path, version, type);
}

// ---------------------------------------------------------------------------------------------
// Factory

bool VersionFactory::RegisterVersionMethod(CreateFunction create) {
    GetVersionerFuncs().push_back(create);
    return true;
}

std::vector<VersionFactory::CreateFunction>& VersionFactory::GetVersionerFuncs() {
    static std::vector<CreateFunction> functions;
    return functions;
}

bool VersionFactory::GetFileVersion(const std::string& path, VFV_FileVersion& version, VFV_FileType& type) {
    for (CreateFunction create : GetVersionerFuncs()) {
        std::unique_ptr<VersionerABC> versioner = create();
        if (versioner->VersionFile(path, version, type)) return true;
    }
    return false;
}

// In this order, before main.
bool RegisterCMapVersioner = VersionFactory::RegisterVersionMethod(Versioner<CMapVersioner>::CreateVersioner);
bool RegisterColorProfileVersioner =
    VersionFactory::RegisterVersionMethod(Versioner<ColorProfileVersioner>::CreateVersioner);
bool RegisterOTFFontVersioner = VersionFactory::RegisterVersionMethod(Versioner<OTFFontVersioner>::CreateVersioner);
bool RegisterPFBFontVersioner = VersionFactory::RegisterVersionMethod(Versioner<PFBFontVersioner>::CreateVersioner);
bool RegisterUnicodeMapVersioner =
    VersionFactory::RegisterVersionMethod(Versioner<UnicodeMapVersioner>::CreateVersioner);
bool RegisterICUVersioner = VersionFactory::RegisterVersionMethod(Versioner<ICUVersioner>::CreateVersioner);
bool RegisterFontDatabaseVersioner =
    VersionFactory::RegisterVersionMethod(Versioner<FontDatabaseVersioner>::CreateVersioner);
bool RegisterKVQVersioner = VersionFactory::RegisterVersionMethod(Versioner<KVQVersioner>::CreateVersioner);

std::vector<int> VersionOps::VersionToVector(const VFV_FileVersion& version) {
    return std::vector<int>(version.components, version.components + 4);
}

// ---------------------------------------------------------------------------------------------
// Plain functions

extern "C" int VFV_GetFileVersion(const char* path, VFV_FileVersion* version, VFV_FileType* type) {
    if (!path || !version || !type) return 4;
    try {
        std::string platformPath;
        if (!UTF8ToPlatformFilePath(path, platformPath)) return 2;
        if (!DoesFilePathExist(platformPath)) return 2;
        return VersionFactory::GetFileVersion(platformPath, *version, *type) ? 0 : 1;
    } catch (...) {
        return 1;
    }
}

extern "C" int VFV_CompareVersions(const VFV_FileVersion* first, const VFV_FileVersion* second, int* result) {
    if (!first || !second || !result) return 4;
    for (int i = 0; i < 4; ++i) {
        if (first->components[i] == -1 || second->components[i] == -1) return 4;
    }
    try {
        *result = 0;
        if (VersionOps::CompareVersions(*first, *second, std::less<int>())) *result = -1;
        else if (VersionOps::CompareVersions(*second, *first, std::less<int>())) *result = 1;
        return 0;
    } catch (...) {
        return 1;
    }
}

extern "C" int VFV_CompareFiles(const char* firstPath, const char* secondPath, int requireSameType, int* result) {
    VFV_FileVersion first{{-1, -1, -1, -1}}, second{{-1, -1, -1, -1}};
    VFV_FileType firstType = 0, secondType = 0;
    int code = VFV_GetFileVersion(firstPath, &first, &firstType);
    if (code != 0) return code;
    code = VFV_GetFileVersion(secondPath, &second, &secondType);
    if (code != 0) return code;
    if (requireSameType && firstType != secondType) return 5;
    return VFV_CompareVersions(&first, &second, result);
}
