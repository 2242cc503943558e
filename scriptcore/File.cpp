#include "scriptcore/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "scriptcore/Encoder.h"
#include "scriptcore/Lock.h"
#include "scriptcore/StringFormat.h"

namespace QzCore {

namespace {

constexpr int kMaxCharBytes = 32;
constexpr int kExamineBytes = 2048;
constexpr int kExamineLimit = 2041;
constexpr int kCopyBlock = 2048;

String firstName(const Encoder* encoder)
{
    String names;
    encoder->getEncodings(names);
    int comma = names.find(u',');
    return comma < 0 ? names : names.substr(0, comma);
}

bool isBinary(const Encoder* encoder)
{
    return encoder == Encoder::getBinary();
}

// getdelim's buffer, kept per thread between lines.
struct LineBuffer {
    char* data = nullptr;
    size_t capacity = 0;
    ~LineBuffer() { free(data); }
};

LineBuffer& lineBuffer()
{
    thread_local LineBuffer buffer;
    return buffer;
}

bool readsAsciiAsItself(const Encoder* encoder)
{
    if (encoder->bytesPerChar > 1)
        return false;
    char bytes[128];
    char16_t units[128];
    for (int i = 0; i < 128; ++i)
        bytes[i] = char(i);
    int srcLen = 128, dstLen = 128;
    if (encoder->toUnicode(bytes, srcLen, units, dstLen, false) != 0 || srcLen != 128 || dstLen != 128)
        return false;
    for (int i = 0; i < 128; ++i)
        if (units[i] != i)
            return false;
    return true;
}

// Reads one character and says how many bytes it took.
int oneChar(FILE* stream, const Encoder* encoder, int32_t* pending, int& bytes, int* firstByte = nullptr,
            bool ascii = false)
{
    bytes = 0;
    if (ascii && !(pending && *pending >= 0)) {
        int c = getc_unlocked(stream);
        if (c < 0x80) {
            bytes = c == EOF ? 0 : 1;
            if (firstByte)
                *firstByte = c;
            return c == EOF ? -1 : c;
        }
        ungetc(c, stream);
    }
    if (pending && *pending >= 0) {
        int unit = *pending;
        *pending = -1;
        return unit;
    }
    char buffer[kMaxCharBytes];
    // UTF-8 says by its first byte how many follow: they are taken at once, not one decode a byte.
    int expected = 1;
    while (bytes < kMaxCharBytes) {
        int c = getc_unlocked(stream);
        if (c == EOF)
            return -1;
        buffer[bytes++] = char(c);
        if (bytes == 1) {
            if (firstByte)
                *firstByte = c;
            if (encoder == Encoder::getUtf8())
                expected = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        }
        if (bytes < expected)
            continue;
        char16_t out[4];
        int srcLen = bytes, dstLen = 4;
        if (encoder->toUnicode(buffer, srcLen, out, dstLen, false) == 0 && dstLen > 0) {
            if (dstLen > 1 && pending)
                *pending = out[1];
            return out[0];
        }
    }
    return -1;
}

// Steps back over a character just read; one byte goes back without a seek.
void unread(FILE* stream, int firstByte, int bytes)
{
    if (bytes == 1)
        ungetc(firstByte, stream);
    else if (bytes > 1)
        fseeko(stream, -off_t(bytes), SEEK_CUR);
}

int joinedChar(FILE* stream, const Encoder* encoder, bool joinLines, int32_t* pending, bool ascii = false)
{
    int bytes;
    int c = oneChar(stream, encoder, pending, bytes, nullptr, ascii);
    if (!joinLines || (c != 13 && c != 10))
        return c;
    int32_t noPending = -1;
    int nextBytes, firstByte = 0;
    int next = oneChar(stream, encoder, &noPending, nextBytes, &firstByte, ascii);
    bool pair = (c == 13 && next == 10) || (c == 10 && next == 13);
    if (!pair && next >= 0)
        unread(stream, firstByte, nextBytes);
    else if (next < 0) {
        // Back to where the look-ahead began, which also clears the end mark it set.
        fseeko(stream, -off_t(nextBytes), SEEK_CUR);
    }
    return 10;
}

int64_t streamLength(FILE* stream)
{
    off_t here = ftello(stream);
    fseeko(stream, 0, SEEK_END);
    off_t end = ftello(stream);
    fseeko(stream, here, SEEK_SET);
    return end;
}

}  // namespace

int QzGetOneChar(FILE* stream, const Encoder* encoder, int32_t* pending)
{
    int bytes;
    return oneChar(stream, encoder, pending, bytes);
}

int QzGetChar(FILE* stream, const Encoder* encoder, bool joinLines, int32_t* pending)
{
    return joinedChar(stream, encoder, joinLines, pending);
}

FileData::~FileData() = default;

File::File(const FileSpec& spec) : mData(new FileData)
{
    mData->mLineFeed = FileUtils::getSystemLF();
    mData->mOpenError = FileOSSpecific::resolveAlias(spec.getData(), mData->mSpec);
    mData->mSpec.mTemporary = false;
    mData->mEncoder = Encoder::getDefault();
}

File::File(const File& other) : Root(), mData(new FileData)
{
    *this = other;
}

File& File::operator=(const File& other)
{
    if (this == &other)
        return *this;
    auto* data = new FileData;
    data->mSpec.copyFrom(other.mData->mSpec);
    data->mEncodingName = other.mData->mEncodingName;
    data->mEncoder = other.mData->mEncoder;
    data->mSize = other.mData->mSize;
    data->mLineFeed = other.mData->mLineFeed;
    data->mOpenError = other.mData->mOpenError;
    close();
    delete mData;
    mData = data;
    return *this;
}

File::~File()
{
    close();
    delete mData;
}

bool File::asciiCompatible()
{
    if (mData->mAsciiChecked != mData->mEncoder) {
        mData->mAsciiChecked = mData->mEncoder;
        mData->mAsciiCompatible = readsAsciiAsItself(mData->mEncoder);
    }
    return mData->mAsciiCompatible;
}

bool File::isOpen() const
{
    return mData->mStream != nullptr;
}

int File::close()
{
    mData->mPendingUnit = -1;
    if (!mData->mStream)
        return 0;
    int rc = fclose(mData->mStream);
    mData->mStream = nullptr;
    return rc == 0 ? 0 : kErrIO;
}

int FileOSSpecific::open(FileData& file, const char* mode)
{
    file.mStream = nullptr;
    FileSpecData& spec = file.mSpec;
    setupDataFromPath(spec);
    if (!spec.mRef.valid())
        return kErrNoFile;
    std::string path = toPlatform(spec.mPath);
    if (!spec.mLeaf.isEmpty()) {
        if (std::string(mode).find('r') != std::string::npos)
            return kErrNoFile;
        CoreCritical lock(4);
        int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd < 0)
            return getMacError(errno);
        ::close(fd);
        setupDataFromPath(spec);
    }
    if (getAttributes(spec, nullptr, nullptr) & (kAttrFolder | kAttrAlias))
        return kErrIO;
    // The entry was resolved and is no link: a link put in its place meanwhile is not followed.
    std::string m = mode;
    bool update = m.find('+') != std::string::npos;
    int flags = m[0] == 'r' ? (update ? O_RDWR : O_RDONLY) : ((update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC);
    int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return kErrIO;
    file.mStream = fdopen(fd, mode);
    if (!file.mStream)
        ::close(fd);
    return file.mStream ? 0 : kErrIO;
}

void File::detectEncoding(String& name, int& markLength)
{
    FILE* f = mData->mStream;
    off_t start = ftello(f);
    int b[4];
    for (int& x : b)
        x = getc(f);
    markLength = 0;
    name.erase();
    if (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        name = "UTF8";
        markLength = 3;
    } else if (b[0] == 0xFE && b[1] == 0xFF) {
        name = "UCS-2BE";
        markLength = 2;
    } else if (b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0) {
        name = "UCS-4LE";
        markLength = 4;
    } else if (b[0] == 0xFF && b[1] == 0xFE) {
        name = "UCS-2LE";
        markLength = 2;
    } else if (b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF) {
        name = "UCS-4BE";
        markLength = 4;
    } else if (b[0] == 0 && b[1] >= 1 && b[1] <= 255) {
        name = "UCS-2BE";
    } else if (b[0] == 0 && b[1] == 0 && b[2] >= 0 && b[3] >= 0) {
        name = "UCS-4BE";
    } else if (b[0] >= 1 && b[0] <= 255 && b[1] == 0 && b[3] >= 1 && b[3] <= 255) {
        name = "UCS-2LE";
    } else {
        fseeko(f, start, SEEK_SET);
        int64_t length = streamLength(f);
        int limit = int(length < kExamineLimit ? length : kExamineLimit);
        int want = int(length < kExamineBytes ? length : kExamineBytes);
        std::vector<unsigned char> bytes(size_t(want) + 1);
        int got = want > 0 ? int(fread(bytes.data(), 1, size_t(want), f)) : 0;
        if (want > 0 && got == want) {
            int count = 0, longest = 0;
            for (int i = 0; i < got && count < limit;) {
                unsigned c = bytes[size_t(i)];
                int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4
                        : (c >> 2) == 62 ? 5 : (c >> 1) == 126 ? 6 : 0;
                if (len == 0)
                    break;
                bool ok = true;
                // A sequence running past the bytes read is judged by the bytes there are.
                for (int k = 1; k < len && i + k < got; ++k)
                    ok = ok && (bytes[size_t(i + k)] & 0xC0) == 0x80;
                if (!ok)
                    break;
                count += len;
                longest = len > longest ? len : longest;
                i += len;
                if (count >= limit && longest > 1)
                    name = "UTF-8";
            }
        }
    }
    clearerr(f);
    fseeko(f, start + markLength, SEEK_SET);
}

int File::open(const String& mode, unsigned type, unsigned creator)
{
    int exists = mData->mOpenError ? 0 : FileOSSpecific::getAttributes(mData->mSpec, nullptr, nullptr);
    char16_t m = mode.isEmpty() ? u'r' : mode[0];
    const char* cmode;
    bool writeMode = false;
    switch (m) {
    case u'r':
    case u'R':
        if (mData->mOpenError)
            return mData->mOpenError;
        cmode = "rb";
        break;
    case u'e':
    case u'E':
        cmode = exists ? "r+b" : "w+b";
        break;
    case u'w':
    case u'W':
        cmode = "w+b";
        writeMode = true;
        break;
    default:
        return mData->mOpenError;
    }
    if (int rc = close())
        return rc;
    if (int rc = FileOSSpecific::open(*mData, cmode); !mData->mStream)
        return rc ? rc : kErrIO;
    if ((type || creator) && !exists) {
        close();
        FileOSSpecific::setTypeAndCreator(mData->mSpec, type, creator);
        if (int rc = FileOSSpecific::open(*mData, cmode); !mData->mStream)
            return rc ? rc : kErrIO;
    }
    mData->mOpenError = 0;
    if (writeMode) {
        mData->mSize = 0;
    } else {
        String name;
        int mark = 0;
        detectEncoding(name, mark);
        if (!name.isEmpty() && mData->mEncodingName.isEmpty()) {
            Encoder* encoder = Encoder::get(name.units());
            mData->mEncoder = encoder ? encoder : Encoder::getDefault();
            mData->mEncodingName = name;
        }
    }
    if (mData->mEncodingName.isEmpty())
        mData->mEncodingName = firstName(mData->mEncoder);
    return 0;
}

void File::setEncoding(const String& name)
{
    if (Encoder* encoder = Encoder::get(name.units())) {
        mData->mEncoder = encoder;
        mData->mEncodingName = name;
    } else {
        mData->mEncoder = Encoder::getDefault();
        mData->mEncodingName = firstName(mData->mEncoder);
    }
}

int File::read(int count, String& out)
{
    out.erase();
    FILE* f = mData->mStream;
    if (!f)
        return kErrNotOpen;
    const Encoder* encoder = mData->mEncoder;
    bool binary = isBinary(encoder);
    int rc = 0;
    if (count < 0 || count == INT_MAX) {
        int64_t rest = streamLength(f) - ftello(f);
        if (rest > INT_MAX)
            return kErrIO;
        std::vector<char> bytes(size_t(rest > 0 ? rest : 0) + 1);
        size_t got = rest > 0 ? fread(bytes.data(), 1, size_t(rest), f) : 0;
        rc = StringFormat::decode(out, bytes.data(), int(got), encoder);
        if (!binary)
            StringFormat::convertLF(out, StringFormat::kLF);
    } else if (encoder->bytesPerChar >= 1) {
        int64_t want = int64_t(count) * encoder->bytesPerChar;
        if (want > INT_MAX)
            return kErrIO;
        std::vector<char> bytes(size_t(want) + 1);
        size_t got = fread(bytes.data(), 1, size_t(want), f);
        rc = StringFormat::decode(out, bytes.data(), int(got), encoder);
    } else {
        std::u16string text;
        while (int(text.size()) < count && !ferror(f)) {
            int c = joinedChar(f, encoder, !binary, &mData->mPendingUnit, asciiCompatible());
            if (c < 0)
                break;
            text += char16_t(c);
        }
        out = String(text.c_str(), int(text.size()));
    }
    if (ferror(f)) {
        clearerr(f);
        return kErrIO;
    }
    if (rc == 0 && feof(f) && out.isEmpty())
        return kErrReadPastEOF;
    return rc;
}

int File::readln(String& out)
{
    out.erase();
    FILE* f = mData->mStream;
    if (!f)
        return kErrNotOpen;
    bool ascii = asciiCompatible();
    if (ascii && mData->mPendingUnit < 0 && !isBinary(mData->mEncoder)) {
        // Line ends cannot hide inside the characters of such an encoding: take the line's bytes
        // at once and decode them together.
        LineBuffer& line = lineBuffer();
        ssize_t n = getdelim(&line.data, &line.capacity, '\n', f);
        if (n < 0) {
            if (ferror(f)) {
                clearerr(f);
                return kErrIO;
            }
            return kErrReadPastEOF;
        }
        // Up to the first line end: CR LF, CR, LF or LF CR.
        size_t length = size_t(n);
        off_t consumed = n;
        if (const void* cr = memchr(line.data, '\r', length)) {
            size_t at = size_t(static_cast<const char*>(cr) - line.data);
            bool pair = at + 1 < length && line.data[at + 1] == '\n';
            off_t back = off_t(length - at - (pair ? 2 : 1));
            if (back > 0)
                fseeko(f, -back, SEEK_CUR);
            consumed -= back;
            length = at;
        } else if (line.data[length - 1] == '\n') {
            --length;
            int d = getc_unlocked(f);
            if (d == '\r')
                ++consumed;
            else if (d != EOF)
                ungetc(d, f);
            else
                fseeko(f, 0, SEEK_CUR);  // the look-ahead leaves no end mark, as the character reader's
        }
        if (ferror(f)) {
            clearerr(f);
            return kErrIO;
        }
        if (StringFormat::decode(out, line.data, int(length), mData->mEncoder) == 0)
            return 0;
        // A malformed line is read again character by character.
        out.erase();
        clearerr(f);
        fseeko(f, -consumed, SEEK_CUR);
    }
    std::u16string text;
    for (;;) {
        int c = joinedChar(f, mData->mEncoder, true, &mData->mPendingUnit, ascii);
        if (c < 0 || c == 10)
            break;
        text += char16_t(c);
    }
    out = String(text.c_str(), int(text.size()));
    if (ferror(f)) {
        clearerr(f);
        return kErrIO;
    }
    if (feof(f) && out.isEmpty())
        return kErrReadPastEOF;
    return 0;
}

int File::getContent(String& out, int64_t maxSize)
{
    bool openedHere = false;
    if (!mData->mStream) {
        if (int rc = open(String("r")))
            return rc;
        openedHere = true;
    }
    int64_t size = 0;
    getSize(size);
    int rc;
    if (size <= maxSize) {
        rc = read(-1, out);
    } else {
        out.erase();
        rc = kErrIO;
    }
    if (openedHere) {
        int closed = close();
        if (rc == 0)
            rc = closed;
    }
    return rc;
}

bool File::eof()
{
    if (!mData->mStream || feof(mData->mStream))
        return true;
    int64_t size = 0;
    getSize(size);
    return ftello(mData->mStream) == size && mData->mPendingUnit < 0;
}

int File::write(const String& text, bool convertLF)
{
    FILE* f = mData->mStream;
    if (!f)
        return kErrNotOpen;
    String copy = text;
    if (convertLF && !isBinary(mData->mEncoder))
        StringFormat::convertLF(copy, mData->mLineFeed);
    const char* bytes = nullptr;
    int n = 0;
    if (int rc = StringFormat::encode(copy, bytes, n, mData->mEncoder))
        return rc;
    int rc = 0;
    if (n > 0 && fwrite(bytes, 1, size_t(n), f) != size_t(n)) {
        rc = kErrIO;
        if (ferror(f)) {
            clearerr(f);
            return kErrIO;
        }
    }
    if (ferror(f)) {
        clearerr(f);
        return kErrIO;
    }
    int64_t pos = ftello(f);
    if (mData->mSize != -1 && pos > mData->mSize)
        mData->mSize = pos;
    return rc;
}

int File::getSize(int64_t& size)
{
    int rc = mData->mOpenError;
    if (mData->mOpenError == 0 && mData->mSize < 0) {
        bool openedHere = false;
        if (!mData->mStream) {
            rc = FileOSSpecific::open(*mData, "rb");
            if (!mData->mStream) {
                size = 0;
                return rc ? rc : kErrIO;
            }
            openedHere = true;
        }
        mData->mSize = streamLength(mData->mStream);
        if (openedHere)
            close();
    }
    size = mData->mSize < 0 ? 0 : mData->mSize;
    return rc;
}

int File::setSize(int64_t size)
{
    if (int rc = close())
        return rc;
    if (size < 0)
        size = 0;
    int rc = FileOSSpecific::setSize(mData->mSpec, size);
    if (rc == 0)
        mData->mSize = size;
    return rc;
}

int File::seek(int64_t offset, int mode)
{
    FILE* f = mData->mStream;
    if (!f)
        return kErrNotOpen;
    int64_t size = 0;
    getSize(size);
    int64_t target = mode <= 0 ? offset : mode == 1 ? ftello(f) + offset : size - offset;
    if (target < 0 || target > size)
        return kErrIO;
    mData->mPendingUnit = -1;
    return fseeko(f, off_t(target), SEEK_SET) == 0 ? 0 : kErrIO;
}

int64_t File::tell() const
{
    return mData->mStream ? int64_t(ftello(mData->mStream)) : -1;
}

int File::flush()
{
    if (!mData->mStream)
        return kErrNotOpen;
    return fflush(mData->mStream) == 0 ? 0 : kErrIO;
}

int File::copyTo(const FileSpec& target)
{
    close();
    unsigned type = 0, creator = 0;
    int info = FileOSSpecific::getTypeAndCreator(mData->mSpec, type, creator);
    // A file system without extended attributes still copies data.
    if (info == kErrNoFile)
        return kErrNoFile;
    bool hasInfo = info == 0 && (type != 0 || creator != 0);
    if (int rc = FileOSSpecific::open(*mData, "rb"); !mData->mStream)
        return rc ? rc : kErrIO;
    File out(target);
    int rc = FileOSSpecific::open(*out.mData, "wb");
    if (!out.mData->mStream) {
        close();
        return rc ? rc : kErrIO;
    }
    std::vector<char> block(kCopyBlock);
    int64_t left = streamLength(mData->mStream);
    while (left > 0 && rc == 0) {
        size_t n = size_t(left < kCopyBlock ? left : kCopyBlock);
        if (fread(block.data(), 1, n, mData->mStream) != n || fwrite(block.data(), 1, n, out.mData->mStream) != n)
            rc = kErrIO;
        left -= int64_t(n);
    }
    int closed = out.close();
    if (rc == 0)
        rc = closed;
    if (rc == 0 && hasInfo) {
        FileOSSpecific::setupDataFromPath(out.mData->mSpec);
        rc = FileOSSpecific::setTypeAndCreator(out.mData->mSpec, type, creator);
    }
    close();
    return rc;
}

int File::execute()
{
    close();
    return FileOSSpecific::run(mData->mSpec);
}

}  // namespace QzCore
