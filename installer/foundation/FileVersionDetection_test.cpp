#include "installer/foundation/FileVersionDetection.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "installer/foundation/ExecUtils.h"
#include "platform/testing/temp_root.h"

namespace {

struct Found {
    int code;
    VFV_FileType type;
    std::vector<int> version;
};

Found Lookup(const std::string& path) {
    VFV_FileVersion version{{-1, -1, -1, -1}};
    VFV_FileType type = 0;
    int code = VFV_GetFileVersion(path.c_str(), &version, &type);
    return {code, type, VersionOps::VersionToVector(version)};
}

void WriteBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const std::vector<int> kUnset{-1, -1, -1, -1};

// A file a Debian package ships; the test needs the package (tools/debian-packages.txt).
std::string Shipped(const std::string& path) {
    std::ifstream probe(path);
    EXPECT_TRUE(probe.good()) << path << " is missing: install the packages in tools/debian-packages.txt";
    return path;
}

}  // namespace

TEST(FileVersionDetection, RealFilesFromDebianPackages) {
    // fonts-urw-base35: "/version (1.00) readonly def" in the clear part of the font.
    Found pfb = Lookup(Shipped("/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb"));
    EXPECT_EQ(pfb.code, 0);
    EXPECT_EQ(pfb.type, kVFVType1Font);
    EXPECT_EQ(pfb.version, (std::vector<int>{1, 0, 0, 0}));

    // poppler-data: "/CMapVersion 10.006 def" behind "begincmap".
    Found cmap = Lookup(Shipped("/usr/share/poppler/cMap/Adobe-Japan1/83pv-RKSJ-H"));
    EXPECT_EQ(cmap.code, 0);
    EXPECT_EQ(cmap.type, kVFVCMap);
    EXPECT_EQ(cmap.version, (std::vector<int>{10, 6, 0, 0}));

    // icc-profiles-free: the header's creation date and time.
    std::string icc = Shipped("/usr/share/color/icc/sRGB.icc");
    std::string header = ReadBytes(icc).substr(0, 36);
    ASSERT_EQ(header.size(), 36u);
    auto field = [&header](int offset) { return (uint8_t(header[offset]) << 8) | uint8_t(header[offset + 1]); };
    Found profile = Lookup(icc);
    EXPECT_EQ(profile.code, 0);
    EXPECT_EQ(profile.type, kVFVColorProfile);
    EXPECT_EQ(profile.version,
              (std::vector<int>{field(24), field(26), field(28), field(30) * 60 + field(32) + (field(34) + 1) / 60}));
    EXPECT_GT(profile.version[0], 1990);

    // An OpenType font without the maker's marker is not claimed; with it, it is.
    std::string otf = Shipped("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf");
    Found plain = Lookup(otf);
    EXPECT_EQ(plain.code, 1);
    EXPECT_EQ(plain.version, kUnset);
    velmor::testing::TempDir dir;
    std::string marked = ReadBytes(otf);
    marked.replace(4000, 18, "ver 2.105;VLMR;   ");
    WriteBytes(dir.file("Marked.OTF"), marked);
    Found found = Lookup(dir.file("Marked.OTF"));
    EXPECT_EQ(found.code, 0);
    EXPECT_EQ(found.type, kVFVOpenTypeFont);
    EXPECT_EQ(found.version, (std::vector<int>{2, 105, 0, 0}));
}

TEST(FileVersionDetection, IcuConverterMadeWithMakeconv) {
    velmor::testing::TempDir dir;
    WriteBytes(dir.file("velmor-test.ucm"),
               "<code_set_name> \"velmor-test\"\n<mb_cur_max> 1\n<mb_cur_min> 1\n<uconv_class> \"SBCS\"\n"
               "<subchar> \\x3F\nCHARMAP\n<U0041> \\x41 |0\n<U0042> \\x42 |0\nEND CHARMAP\n");
    bool ioError;
    ASSERT_EQ(ExecUtils::RunExecutable({"/usr/bin/makeconv", "-d", dir.path(), dir.file("velmor-test.ucm")}, nullptr, 0,
                                       nullptr, ioError, true),
              0);
    std::string cnv = ReadBytes(dir.file("velmor-test.cnv"));
    ASSERT_GE(cnv.size(), 24u);
    ASSERT_EQ(cnv.substr(12, 4), "cnvt");
    auto sum = [&cnv](int offset) {
        return uint8_t(cnv[offset]) * 1000 + uint8_t(cnv[offset + 1]) * 100 + uint8_t(cnv[offset + 2]) * 10 +
               uint8_t(cnv[offset + 3]);
    };
    Found found = Lookup(dir.file("velmor-test.cnv"));
    EXPECT_EQ(found.code, 0);
    EXPECT_EQ(found.type, kVFVICUData);
    EXPECT_EQ(found.version, (std::vector<int>{sum(16), sum(20), 0, 0}));
    EXPECT_GE(found.version[0], 6000);

    // 24 bytes are too few, 25 enough.
    WriteBytes(dir.file("short.dat"), cnv.substr(0, 24));
    EXPECT_EQ(Lookup(dir.file("short.dat")).code, 1);
    WriteBytes(dir.file("enough.dat"), cnv.substr(0, 25));
    EXPECT_EQ(Lookup(dir.file("enough.dat")).code, 0);
}

TEST(FileVersionDetection, TextFilesWithVersionMarkers) {
    velmor::testing::TempDir dir;
    struct Case {
        const char* name;
        std::string contents;
        int code;
        VFV_FileType type;
        std::vector<int> version;
    } cases[] = {
        {"map.txt", "# table\n##Velmor File Version: 1.2", 0, kVFVUnicodeMap, {1, 2, 0, 0}},
        {"map2.txt", "##Velmor File Version: 3.04.5.006\n0x20 0x0020\n", 0, kVFVUnicodeMap, {3, 4, 5, 6}},
        {"fonts.lst", "Velmor Sans\nFont\nDatabase\nversion=7.1.2\n", 0, kVFVFontDatabase, {7, 1, 2, 0}},
        {"fonts2.lst", "version=7.1.2\nno database words\n", 1, 0, kUnset},
        {"script.kvq", "@@@BUILDINFO@@@ build 12.3.4.5 then 9.9.9.9\n", 0, kVFVKVQScript, {12, 3, 4, 5}},
        {"script2.kvq", "@@@BUILDINFO@@@ only 1.2.3\n", 1, 0, kUnset},
        {"cmap.txt", "begincmap\n/CMapVersion 10.001 def\n", 0, kVFVCMap, {10, 1, 0, 0}},
        {"cmap-binary.txt", std::string("begincmap\0\0/CMapVersion\t1.2.3.4\tdef", 36), 0, kVFVCMap, {1, 2, 3, 4}},
        // A CMap version line without "begincmap" is left to the later versioners.
        {"nocmap.txt", "/CMapVersion 10.001 def\n##Velmor File Version: 5.5", 0, kVFVUnicodeMap, {5, 5, 0, 0}},
        {"cmap-late.txt", std::string(8192, ' ') + "begincmap /CMapVersion 1.0 def", 1, 0, kUnset},
        // The Type 1 and OpenType versioners look at the name first.
        {"font.pfa", "/version (1.5) readonly def", 1, 0, kUnset},
        {"font.PfB", "/version (1.5) readonly def", 0, kVFVType1Font, {1, 5, 0, 0}},
        {"font.otf.bak", "1.2;VLMR;", 0, kVFVOpenTypeFont, {1, 2, 0, 0}},
        {"huge.txt", "##Velmor File Version: 99999999999.1", 1, 0, kUnset},
        {"empty.txt", "", 1, 0, kUnset},
    };
    for (const auto& c : cases) {
        WriteBytes(dir.file(c.name), c.contents);
        Found found = Lookup(dir.file(c.name));
        EXPECT_EQ(found.code, c.code) << c.name;
        EXPECT_EQ(found.type, c.type) << c.name;
        EXPECT_EQ(found.version, c.version) << c.name;
    }
}

TEST(FileVersionDetection, ColorProfileNamesAndClock) {
    velmor::testing::TempDir dir;
    std::string header(36, '\0');
    auto put = [&header](int offset, int value) {
        header[offset] = char(value >> 8);
        header[offset + 1] = char(value & 0xFF);
    };
    put(24, 2024), put(26, 2), put(28, 29), put(30, 13), put(32, 45), put(34, 59);
    for (const char* name : {"p.icc", "p.ICM", "p.Csf", "p.pf"}) {
        WriteBytes(dir.file(name), header);
        Found found = Lookup(dir.file(name));
        EXPECT_EQ(found.code, 0) << name;
        EXPECT_EQ(found.type, kVFVColorProfile) << name;
        EXPECT_EQ(found.version, (std::vector<int>{2024, 2, 29, 13 * 60 + 45 + 1})) << name;
    }
    for (const char* name : {"p.pfb", "p.icc.txt", "p.iccx"}) {
        WriteBytes(dir.file(name), header);
        EXPECT_EQ(Lookup(dir.file(name)).code, 1) << name;
    }
    WriteBytes(dir.file("short.icc"), header.substr(0, 35));
    EXPECT_EQ(Lookup(dir.file("short.icc")).code, 1);
}

TEST(FileVersionDetection, ArgumentsAndMissingFiles) {
    VFV_FileVersion version{{-1, -1, -1, -1}};
    VFV_FileType type = 0;
    EXPECT_EQ(VFV_GetFileVersion(nullptr, &version, &type), 4);
    EXPECT_EQ(VFV_GetFileVersion("/x", nullptr, &type), 4);
    EXPECT_EQ(VFV_GetFileVersion("/x", &version, nullptr), 4);
    EXPECT_EQ(VFV_GetFileVersion("", &version, &type), 2);
    EXPECT_EQ(VFV_GetFileVersion("/nonexistent/file.otf", &version, &type), 2);
    EXPECT_EQ(VersionOps::VersionToVector(version), kUnset);
    EXPECT_EQ(type, 0u);
    // The registration order is the lookup order.
    auto& list = VersionFactory::GetVersionerFuncs();
    ASSERT_EQ(list.size(), 8u);
    EXPECT_EQ(list[0], &Versioner<CMapVersioner>::CreateVersioner);
    EXPECT_EQ(list[7], &Versioner<KVQVersioner>::CreateVersioner);
}

TEST(FileVersionDetection, CompareVersionsAndFiles) {
    struct Case {
        VFV_FileVersion first, second;
        int code, result;
    } cases[] = {
        {{{1, 2, 0, 0}}, {{1, 10, 0, 0}}, 0, -1},
        {{{1, 10, 0, 0}}, {{1, 2, 0, 0}}, 0, 1},
        {{{3, 0, 0, 0}}, {{3, 0, 0, 0}}, 0, 0},
        {{{2, 0, 0, 0}}, {{10, 0, 0, 0}}, 0, -1},
        {{{1, 2, 3, -1}}, {{1, 2, 3, 4}}, 4, 42},
        {{{1, 2, 3, 4}}, {{-1, 2, 3, 4}}, 4, 42},
    };
    for (const auto& c : cases) {
        int result = 42;
        EXPECT_EQ(VFV_CompareVersions(&c.first, &c.second, &result), c.code);
        EXPECT_EQ(result, c.result);
    }
    int result = 42;
    EXPECT_EQ(VFV_CompareVersions(nullptr, &cases[0].second, &result), 4);
    EXPECT_EQ(VFV_CompareVersions(&cases[0].first, &cases[0].second, nullptr), 4);

    velmor::testing::TempDir dir;
    WriteBytes(dir.file("a.pfb"), "/version (1.5) readonly def");
    WriteBytes(dir.file("b.pfb"), "/version (1.10) readonly def");
    WriteBytes(dir.file("c.icc"), std::string(24, '\0') + std::string("\x07\xe8", 2) + std::string(10, '\0'));
    WriteBytes(dir.file("none.txt"), "nothing");
    EXPECT_EQ(VFV_CompareFiles(dir.file("a.pfb").c_str(), dir.file("b.pfb").c_str(), 1, &result), 0);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(VFV_CompareFiles(dir.file("a.pfb").c_str(), dir.file("c.icc").c_str(), 0, &result), 0);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(VFV_CompareFiles(dir.file("a.pfb").c_str(), dir.file("c.icc").c_str(), 1, &result), 5);
    EXPECT_EQ(VFV_CompareFiles(dir.file("missing").c_str(), dir.file("none.txt").c_str(), 0, &result), 2);
    EXPECT_EQ(VFV_CompareFiles(dir.file("none.txt").c_str(), dir.file("missing").c_str(), 0, &result), 1);
    EXPECT_EQ(VFV_CompareFiles(dir.file("a.pfb").c_str(), dir.file("missing").c_str(), 0, &result), 2);
}
