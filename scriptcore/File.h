#pragma once
// A file read and written as text or bytes through an encoder, with line ends joined on reading
// and converted on writing. Sizes and positions are 64-bit. Every operation answers a core code.
#include <cstdint>
#include <cstdio>

#include "scriptcore/FileSpec.h"

namespace QzCore {

class Encoder;

class FileData : public Root {
public:
    ~FileData() override;
    FileSpecData mSpec;
    String mEncodingName;
    Encoder* mEncoder = nullptr;
    FILE* mStream = nullptr;
    int64_t mSize = -1;
    int mLineFeed = 3;
    int32_t mOpenError = 0;
    // The second half of a character beyond the 16-bit range, given out on the next read.
    int32_t mPendingUnit = -1;
    // Whether mEncoder reads bytes below 0x80 as themselves (then they skip the decoder).
    const Encoder* mAsciiChecked = nullptr;
    bool mAsciiCompatible = false;
};

class File : public Root {
public:
    explicit File(const FileSpec& spec);
    File(const File& other);
    File& operator=(const File& other);
    ~File() override;

    virtual int getSize(int64_t& size);
    virtual int setSize(int64_t size);
    virtual int open(const String& mode, unsigned type = 0, unsigned creator = 0);
    virtual int close();
    virtual bool isOpen() const;
    virtual int read(int count, String& out);
    virtual int readln(String& out);
    virtual int getContent(String& out, int64_t maxSize);
    virtual bool eof();
    virtual int write(const String& text, bool convertLF = true);
    virtual int seek(int64_t offset, int mode);
    virtual int64_t tell() const;
    virtual int flush();
    virtual int copyTo(const FileSpec& target);
    virtual int execute();

    int getLF() const { return mData->mLineFeed; }
    void setLF(int mode) { mData->mLineFeed = mode; }
    String getEncoding() const { return mData->mEncodingName; }
    void setEncoding(const String& name);

    FileData& getData() { return *mData; }

private:
    void detectEncoding(String& name, int& markLength);
    bool asciiCompatible();
    FileData* mData;
};

// One character from a stream: bytes are taken until the encoder accepts them (at most 32);
// -1 at the end or when no character forms.
int QzGetOneChar(FILE* stream, const Encoder* encoder, int32_t* pending = nullptr);
// The same, with carriage returns, line feeds and their pairs read as one line feed.
int QzGetChar(FILE* stream, const Encoder* encoder, bool joinLines, int32_t* pending = nullptr);

}  // namespace QzCore
