#include "scriptcore/File.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "platform/testing/temp_root.h"
#include "scriptcore/Encoder.h"
#include "scriptcore/testing/FileTexts.h"
#include "scriptcore/testing/LibraryEnvironment.h"

using namespace QzCore;
using namespace QzCore::testing;

namespace {

String defaultName()
{
    String names;
    Encoder::getDefault()->getEncodings(names);
    int comma = names.find(u',');
    return comma < 0 ? names : names.substr(0, comma);
}

class Stream : public ::testing::Test {
protected:
    velmor::testing::TempDir dir;
    File file(const std::string& name) { return File(FileSpec(S(dir.file(name)), true)); }
};

}  // namespace

TEST_F(Stream, EncodingDetection)
{
    const struct {
        std::string bytes;
        std::string encoding;
        std::string firstLine;
    } cases[] = {
        {"\xEF\xBB\xBF" "abc", "UTF8", "abc"},
        {std::string("\xFF\xFE\0\0a\0\0\0", 8), "UCS-4LE", "a"},
        {std::string("\0\0\xFE\xFF\0\0\0a", 8), "UCS-4BE", "a"},
        {std::string("\xFE\xFF\0a", 4), "UCS-2BE", "a"},
        {std::string("\xFF\xFEz\0", 4), "UCS-2LE", "z"},
        {std::string("\0a\0b", 4), "UCS-2BE", "ab"},
        // The fourth byte decides, not the third.
        {std::string("a\0b\0", 4), u8(defaultName()), std::string("a\0b\0", 4)},
        {std::string("a\0\0b", 4), "UCS-2LE", "a\xE6\x88\x80"},
    };
    for (auto& c : cases) {
        touch(dir.file("f"), c.bytes);
        File f = file("f");
        ASSERT_EQ(f.open(S("r")), 0);
        EXPECT_EQ(u8(f.getEncoding()), c.encoding);
        String line;
        EXPECT_EQ(f.readln(line), 0);
        EXPECT_EQ(u8(line), c.firstLine) << c.encoding;
    }
}

TEST_F(Stream, Utf8IsRecognisedFromItsFirstBytes)
{
    std::string text(2039, 'a');
    text += "\xC3\xA9";  // the bytes 2040 and 2041
    touch(dir.file("u"), text + std::string(4, 'b'));
    File u = file("u");
    ASSERT_EQ(u.open(S("r")), 0);
    EXPECT_EQ(u8(u.getEncoding()), "UTF-8");
    touch(dir.file("ascii"), std::string(2045, 'a'));
    File a = file("ascii");
    ASSERT_EQ(a.open(S("r")), 0);
    EXPECT_EQ(u8(a.getEncoding()), u8(defaultName()));
    touch(dir.file("empty"), "");
    File e = file("empty");
    ASSERT_EQ(e.open(S("r")), 0);
    EXPECT_EQ(u8(e.getEncoding()), u8(defaultName()));
}

TEST_F(Stream, AnEncodingSetBeforeStaysAndTheMarkIsSkipped)
{
    touch(dir.file("f"), "\xEF\xBB\xBFxy");
    File f = file("f");
    f.setEncoding(S("UCS-2LE"));
    ASSERT_EQ(f.open(S("r")), 0);
    EXPECT_EQ(u8(f.getEncoding()), "UCS-2LE");
    EXPECT_EQ(f.tell(), 3);
}

TEST_F(Stream, LineEndsAreJoined)
{
    touch(dir.file("f"), "a\r\nb\rc\n\nd\n\re");
    File f = file("f");
    f.setEncoding(S("UTF-8"));
    ASSERT_EQ(f.open(S("r")), 0);
    String line;
    for (auto expected : {"a", "b", "c", "", "d", "e"}) {
        EXPECT_EQ(f.readln(line), 0);
        EXPECT_EQ(u8(line), expected);
    }
    EXPECT_EQ(f.readln(line), kErrReadPastEOF);
    EXPECT_TRUE(f.eof());
}

TEST_F(Stream, CharactersBeyondSixteenBitsKeepBothHalves)
{
    touch(dir.file("f"), "x\xF0\x9F\x98\x80y\n");
    File f = file("f");
    f.setEncoding(S("UTF-8"));
    ASSERT_EQ(f.open(S("r")), 0);
    String line;
    ASSERT_EQ(f.readln(line), 0);
    ASSERT_EQ(line.length(), 4);
    EXPECT_EQ(line[1], 0xD83D);
    EXPECT_EQ(line[2], 0xDE00);
}

TEST_F(Stream, OpenModesAndTheirCodes)
{
    File missing = file("none");
    EXPECT_EQ(missing.open(S("r")), kErrNoFile);
    EXPECT_EQ(missing.open(S("x")), 0);
    String out;
    EXPECT_EQ(missing.read(1, out), kErrNotOpen);
    EXPECT_EQ(missing.readln(out), kErrNotOpen);
    EXPECT_EQ(missing.write(S("a")), kErrNotOpen);
    EXPECT_EQ(missing.flush(), kErrNotOpen);
    EXPECT_EQ(missing.seek(0, 0), kErrNotOpen);
    EXPECT_EQ(missing.tell(), -1);
    EXPECT_EQ(missing.open(S("w")), 0);
    EXPECT_TRUE(missing.isOpen());
    EXPECT_EQ(missing.close(), 0);
    struct stat st;
    EXPECT_EQ(stat(dir.file("none").c_str(), &st), 0);
    mkdir(dir.file("folder").c_str(), 0755);
    EXPECT_EQ(file("folder").open(S("r")), kErrIO);
    File deep = file("no/such");
    EXPECT_EQ(deep.open(S("w")), kErrNoFile);
}

TEST_F(Stream, ReadingWritingAndLineFeeds)
{
    File f = file("w");
    f.setEncoding(S("UTF-8"));
    ASSERT_EQ(f.open(S("w")), 0);
    EXPECT_EQ(f.getLF(), 3);
    ASSERT_EQ(f.write(S("a\rb\r\nc\xC3\xA9")), 0);
    f.setLF(1);
    ASSERT_EQ(f.write(S("\n")), 0);
    ASSERT_EQ(f.write(S("\r"), false), 0);
    f.close();
    EXPECT_EQ(readBytes(dir.file("w")), "a\nb\nc\xC3\xA9\r\n\r");
    ASSERT_EQ(f.open(S("r")), 0);
    String all;
    EXPECT_EQ(f.read(-1, all), 0);
    EXPECT_EQ(u8(all), "a\nb\nc\xC3\xA9\n\n");
    EXPECT_EQ(f.read(1, all), kErrReadPastEOF);
    ASSERT_EQ(f.seek(0, 0), 0);
    EXPECT_EQ(f.read(3, all), 0);
    EXPECT_EQ(u8(all), "a\nb");
}

TEST_F(Stream, SeekingAndSizes)
{
    touch(dir.file("ten"), "0123456789");
    File f = file("ten");
    ASSERT_EQ(f.open(S("r")), 0);
    EXPECT_EQ(f.seek(3, 2), 0);
    EXPECT_EQ(f.tell(), 7);
    EXPECT_EQ(f.seek(2, 1), 0);
    EXPECT_EQ(f.tell(), 9);
    EXPECT_EQ(f.seek(11, 0), kErrIO);
    EXPECT_EQ(f.seek(-1, 0), kErrIO);
    EXPECT_EQ(f.tell(), 9);

    touch(dir.file("hundred"), std::string(100, 'x'));
    File w = file("hundred");
    int64_t size = 0;
    ASSERT_EQ(w.getSize(size), 0);
    EXPECT_EQ(size, 100);
    ASSERT_EQ(w.open(S("w")), 0);
    w.write(S("ab"));
    w.getSize(size);
    EXPECT_EQ(size, 2);

    touch(dir.file("other"), std::string(100, 'x'));
    File e = file("other");
    ASSERT_EQ(e.open(S("e")), 0);
    e.write(S("ab"));
    e.getSize(size);
    EXPECT_EQ(size, 100);
    EXPECT_EQ(e.setSize(5), 0);
    EXPECT_FALSE(e.isOpen());
    e.getSize(size);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(readBytes(dir.file("other")), "abxxx");

    File missing = file("none");
    EXPECT_EQ(missing.getSize(size), kErrNoFile);
    EXPECT_EQ(size, 0);
}

TEST_F(Stream, WholeContentHasALimit)
{
    touch(dir.file("eleven"), "01234567890");
    File f = file("eleven");
    String out = S("left over");
    EXPECT_EQ(f.getContent(out, 10), kErrIO);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(f.getContent(out, 11), 0);
    EXPECT_EQ(u8(out), "01234567890");
}

TEST_F(Stream, FilesBeyondTwoGigabytes)
{
    // A sparse file: the length and positions need 64 bits, the disk holds a few bytes.
    const int64_t size = (int64_t(3) << 30) + 5;
    {
        int fd = ::open(dir.file("big").c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, size - 5), 0);
        ASSERT_EQ(pwrite(fd, "tail\n", 5, size - 5), 5);
        close(fd);
    }
    File f = file("big");
    // Its leading zeros would read as UCS-4.
    f.setEncoding(S("UTF-8"));
    int64_t reported = 0;
    ASSERT_EQ(f.getSize(reported), 0);
    EXPECT_EQ(reported, size);
    ASSERT_EQ(f.open(S("r")), 0);
    ASSERT_EQ(f.seek(5, 2), 0);
    EXPECT_EQ(f.tell(), size - 5);
    String line;
    ASSERT_EQ(f.readln(line), 0);
    EXPECT_EQ(u8(line), "tail");
    EXPECT_TRUE(f.eof());
    EXPECT_EQ(f.seek(size + 1, 0), kErrIO);
}

TEST_F(Stream, CopyingKeepsDataAndFinderCodes)
{
    touch(dir.file("src"), std::string(5000, 'q') + "end");
    File src = file("src");
    ASSERT_EQ(src.open(S("w"), 0x41424344, 0x45464748), 0);
    src.write(S("payload"));
    src.close();
    ASSERT_EQ(src.copyTo(FileSpec(S(dir.file("dst")), true)), 0);
    EXPECT_EQ(readBytes(dir.file("dst")), readBytes(dir.file("src")));
    FileSpec dst(S(dir.file("dst")), true);
    FileSpec original(S(dir.file("src")), true);
    EXPECT_EQ(dst.getType(), original.getType());
    EXPECT_EQ(file("none").copyTo(dst), kErrNoFile);
}

TEST_F(Stream, LinesThenCharactersContinueWhereTheLineEnded)
{
    touch(dir.file("f"), "caf\xC3\xA9\rn\xC3\xA9" "e\n\rz");
    File f = file("f");
    f.setEncoding(S("UTF-8"));
    ASSERT_EQ(f.open(S("r")), 0);
    String text;
    ASSERT_EQ(f.readln(text), 0);
    EXPECT_EQ(u8(text), "caf\xC3\xA9");
    ASSERT_EQ(f.read(2, text), 0);
    EXPECT_EQ(u8(text), "n\xC3\xA9");
    ASSERT_EQ(f.readln(text), 0);
    EXPECT_EQ(u8(text), "e");
    ASSERT_EQ(f.readln(text), 0);
    EXPECT_EQ(u8(text), "z");
    EXPECT_EQ(f.readln(text), kErrReadPastEOF);
}

TEST_F(Stream, AMalformedLineDoesNotStopTheReading)
{
    touch(dir.file("f"), "ok\n\xFF\xFE\n" + std::string(40, 'x') + "\nlast\n");
    File f = file("f");
    f.setEncoding(S("UTF-8"));
    ASSERT_EQ(f.open(S("r")), 0);
    String line;
    ASSERT_EQ(f.readln(line), 0);
    EXPECT_EQ(u8(line), "ok");
    int lines = 0, code;
    while ((code = f.readln(line)) == 0 && lines < 100)
        ++lines;
    EXPECT_EQ(code, kErrReadPastEOF);
    EXPECT_EQ(u8(line), "");
    EXPECT_LE(lines, 4);
}
