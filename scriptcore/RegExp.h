#pragma once
// A compiled regular expression: a shared record holding the program, and the matcher that
// drives it with backtracking over repeat counts.
#include <cstdint>

#include "scriptcore/Heap.h"
#include "scriptcore/String.h"

namespace QzCore {

class reAtom;

struct Capture {
    int32_t start;
    int32_t end;  // exclusive
};

class RegExpData : public Refcountable {
public:
    RegExpData(const String& pattern, int flags) : mPattern(pattern), mFlags(flags) {}
    ~RegExpData() override;

    String mPattern;
    reAtom* mProgram = nullptr;
    int32_t mCaptureCount = 0;
    int32_t mScratchCount = 0;
    int32_t mFlags = 0;
    // The parser's message when the pattern did not compile.
    String mCompileError;
};

class RegExp : public Heap {
public:
    enum Flags { kGlobal = 1, kIgnoreCase = 2, kMultiLine = 4 };

    RegExp();
    RegExp(const String& pattern, int flags);
    RegExp(const RegExp& other);
    RegExp& operator=(const RegExp& other);
    ~RegExp();

    const String& getPattern() const { return mData->mPattern; }
    int getFlags() const { return mData->mFlags; }
    bool good() const { return mData->mProgram != nullptr; }
    int getCaptureLength() const { return mData->mCaptureCount; }
    // Why the pattern did not compile; empty when it did.
    const String& getCompileError() const { return mData->mCompileError; }

    // capture-count slots of {-1, 0}, from the heap's array allocation; free with Heap::operator delete[].
    Capture* createCaptureList() const;
    // The first match at or after start; slot 0 is the whole match. A pattern that did not
    // compile matches nothing.
    bool match(const String& text, int start, Capture& captures) const;

private:
    RegExpData* mData;
};

}  // namespace QzCore

// POSIX file and environment functions, called directly on this platform.
struct stat;
int unix_rename(const char* from, const char* to);
int unix_unlink(const char* path);
int unix_rmdir(const char* path);
int unix_lstat(const char* path, struct stat* info);
int unix_symlink(const char* target, const char* link);
int unix_readlink(const char* path, char* buffer, int size);
const char* unix_getenv(const char* name);
