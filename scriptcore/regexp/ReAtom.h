#pragma once
// The regular-expression engine: the atoms of a compiled program, the state of one matching
// run, and the parser that builds a program from a pattern.
#include <cstdint>

#include "scriptcore/Heap.h"
#include "scriptcore/RegExp.h"
#include "scriptcore/String.h"

namespace QzCore {

class RegExpRunData;

// What comes after an atom inside a construct: called with the position reached; true ends
// the search with success.
struct reContinuation {
    bool (*fn)(void* context, int position);
    void* context;
    bool operator()(int position) const { return fn(context, position); }
};

template <typename F>
reContinuation reMakeContinuation(F& f)
{
    return {[](void* c, int p) { return (*static_cast<F*>(c))(p); }, &f};
}

class reAtom : public Root {
public:
    ~reAtom() override;

    // Top-level interface: matches at the run's position and advances it.
    virtual bool match(RegExpRunData& run);
    // Appends an atom to a container.
    virtual void add(reAtom* atom);
    virtual bool isNegatedSingleCharset() const;
    // True for an atom that can match with another repeat count.
    virtual bool canChangeGreed() const;
    // Switches to the next repeat count; false when none is left.
    virtual bool changeGreed(RegExpRunData& run);
    virtual bool isGreedChanged(const RegExpRunData& run) const;
    // Returns to the first repeat count and clears the run state kept.
    virtual void restoreGreed(RegExpRunData& run);
    virtual void clearCaptures(RegExpRunData& run);

    // Every way the atom matches at position, in order of preference, handed to next.
    virtual bool step(RegExpRunData& run, int position, const reContinuation& next) = 0;
    // Characters one match takes when that is fixed at one, else -1.
    virtual int singleWidth() const { return -1; }
    // Capture slots this atom and its content set: [first, last), empty when first == last.
    virtual void captureRange(int& first, int& last) const;

    // Deletes the atom with the rest of its list.
    static void deleteAll(reAtom* atom);
    // Runs a list of atoms from position, then next.
    static bool stepList(reAtom* atom, RegExpRunData& run, int position, const reContinuation& next);

    reAtom* mNext = nullptr;
    // Scratch entries of a top-level atom that can change its repeat count; -1 otherwise.
    int32_t mScratch = -1;
};

// Matches the empty string without advancing.
class reEmpty : public reAtom {
public:
    bool step(RegExpRunData& run, int position, const reContinuation& next) override;
};

class RegExpRunData : public Heap {
public:
    RegExpRunData(const String& text, RegExpData& data, Capture& captures, int flags);
    ~RegExpRunData();
    RegExpRunData(const RegExpRunData&) = delete;
    RegExpRunData& operator=(const RegExpRunData&) = delete;

    // Sets the start of every capture slot from first on to -1.
    void clearCaptures(int first);

    const char16_t* mText;
    int32_t mLength;
    Capture* mCaptures;
    reAtom* mProgram;
    int32_t mPosition = 0;
    int32_t mCaptureCount;
    int64_t* mScratch = nullptr;
    int32_t mScratchCount;
    int32_t mFlags;
};

class reParser {
public:
    explicit reParser(RegExpData& data) : mData(data) {}
    // Builds the program into the record; false, with the program null and both counts 0, on a
    // syntax error (described in the record's compile error).
    bool parse();

private:
    reAtom* parseAlternatives(bool topLevel);
    reAtom* parseSequence();
    reAtom* parseTerm();
    reAtom* parseAtom();
    reAtom* parseClass();
    reAtom* parseEscape();
    bool parseClassEscape(class reCharset& set);
    bool fail(const char* message);
    bool atEnd() const { return mPos >= mPattern.length(); }
    char16_t peek() const { return atEnd() ? 0 : mPattern[mPos]; }
    bool readNumber(int& value);

    RegExpData& mData;
    String mPattern;
    int mPos = 0;
    int mGroups = 0;
    bool mFailed = false;
};

}  // namespace QzCore
