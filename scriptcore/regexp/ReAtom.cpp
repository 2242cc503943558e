#include "scriptcore/regexp/ReAtom.h"

#include <algorithm>
#include <vector>

#include "scriptcore/Unicode.h"

namespace QzCore {

namespace {

constexpr int kScratchPerAtom = 3;  // chosen alternative or count, base position, longest run

char16_t fold(char16_t c)
{
    return UnicodeUtils::towlower(UnicodeUtils::towupper(c));
}

bool isWordChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

bool isLineEnd(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029;
}

bool isSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == 0xA0 ||
           c == 0xFEFF || UnicodeUtils::isWS(c);
}

bool ignoreCase(const RegExpRunData& run)
{
    return run.mFlags & RegExp::kIgnoreCase;
}

}  // namespace

// ---- base ------------------------------------------------------------------------------------

reAtom::~reAtom() = default;

void reAtom::add(reAtom* atom)
{
    deleteAll(atom);
}

bool reAtom::isNegatedSingleCharset() const
{
    return false;
}

bool reAtom::canChangeGreed() const
{
    return false;
}

bool reAtom::isGreedChanged(const RegExpRunData& run) const
{
    return mScratch >= 0 && run.mScratch[mScratch] != 0;
}

void reAtom::captureRange(int& first, int& last) const
{
    first = last = 0;
}

void reAtom::clearCaptures(RegExpRunData& run)
{
    int first, last;
    captureRange(first, last);
    for (int i = first; i < last && i < run.mCaptureCount; ++i)
        run.mCaptures[i] = {-1, 0};
}

bool reAtom::match(RegExpRunData& run)
{
    const int base = run.mPosition;
    int64_t state = 0;
    if (mScratch >= 0) {
        if (run.mScratch[mScratch + 1] != base) {
            run.mScratch[mScratch] = 0;
            run.mScratch[mScratch + 1] = base;
        }
        state = run.mScratch[mScratch];
    }
    clearCaptures(run);
    int64_t seen = 0;
    int end = -1;
    auto take = [&](int p) {
        if (seen++ != state)
            return false;
        end = p;
        return true;
    };
    if (!step(run, base, reMakeContinuation(take)))
        return false;
    run.mPosition = end;
    return true;
}

bool reAtom::changeGreed(RegExpRunData& run)
{
    if (mScratch < 0)
        return false;
    const int saved = run.mPosition;
    ++run.mScratch[mScratch];
    run.mPosition = int(run.mScratch[mScratch + 1]);
    const bool exists = match(run);
    run.mPosition = saved;
    return exists;
}

void reAtom::restoreGreed(RegExpRunData& run)
{
    if (mScratch < 0)
        return;
    run.mScratch[mScratch] = 0;
    run.mScratch[mScratch + 1] = -1;
    run.mScratch[mScratch + 2] = -1;
}

void reAtom::deleteAll(reAtom* atom)
{
    while (atom) {
        reAtom* next = atom->mNext;
        delete atom;
        atom = next;
    }
}

bool reAtom::stepList(reAtom* atom, RegExpRunData& run, int position, const reContinuation& next)
{
    if (!atom)
        return next(position);
    auto rest = [&](int p) { return stepList(atom->mNext, run, p, next); };
    return atom->step(run, position, reMakeContinuation(rest));
}

bool reEmpty::step(RegExpRunData&, int position, const reContinuation& next)
{
    return next(position);
}

// ---- atoms -----------------------------------------------------------------------------------

class reChar : public reAtom {
public:
    explicit reChar(char16_t c) : mChar(c) {}
    int singleWidth() const override { return 1; }
    bool test(const RegExpRunData& run, int p) const
    {
        if (p >= run.mLength)
            return false;
        const char16_t c = run.mText[p];
        return c == mChar || (ignoreCase(run) && fold(c) == fold(mChar));
    }
    bool step(RegExpRunData& run, int position, const reContinuation& next) override
    {
        return test(run, position) && next(position + 1);
    }

    char16_t mChar;
};

class reCharset : public reAtom {
public:
    enum Classes { kDigit = 1, kNotDigit = 2, kWord = 4, kNotWord = 8, kSpace = 16, kNotSpace = 32 };

    int singleWidth() const override { return 1; }
    bool isNegatedSingleCharset() const override { return mNegated; }
    void addRange(char16_t lo, char16_t hi) { mRanges.push_back({lo, hi}); }
    bool contains(char16_t c, bool caseless) const
    {
        if (inSet(c))
            return true;
        if (caseless) {
            const char16_t u = UnicodeUtils::towupper(c), l = UnicodeUtils::towlower(c);
            return (u != c && inSet(u)) || (l != c && inSet(l));
        }
        return false;
    }
    bool step(RegExpRunData& run, int position, const reContinuation& next) override
    {
        if (position >= run.mLength)
            return false;
        if (contains(run.mText[position], ignoreCase(run)) == mNegated)
            return false;
        return next(position + 1);
    }

    struct Range {
        char16_t lo, hi;
    };
    std::vector<Range> mRanges;
    int mClasses = 0;
    bool mNegated = false;

private:
    bool inSet(char16_t c) const
    {
        for (const Range& r : mRanges)
            if (c >= r.lo && c <= r.hi)
                return true;
        const bool digit = c >= u'0' && c <= u'9';
        if (((mClasses & kDigit) && digit) || ((mClasses & kNotDigit) && !digit))
            return true;
        const bool word = isWordChar(c);
        if (((mClasses & kWord) && word) || ((mClasses & kNotWord) && !word))
            return true;
        const bool space = isSpace(c);
        return ((mClasses & kSpace) && space) || ((mClasses & kNotSpace) && !space);
    }
};

class reAssert : public reAtom {
public:
    enum Kind { kLineStart, kLineEnd, kWordBoundary, kNotWordBoundary };
    explicit reAssert(Kind kind) : mKind(kind) {}
    bool step(RegExpRunData& run, int p, const reContinuation& next) override
    {
        const bool multi = run.mFlags & RegExp::kMultiLine;
        bool ok = false;
        switch (mKind) {
        case kLineStart:
            ok = p == 0 || (multi && isLineEnd(run.mText[p - 1]));
            break;
        case kLineEnd:
            ok = p == run.mLength || (multi && isLineEnd(run.mText[p]));
            break;
        case kWordBoundary:
        case kNotWordBoundary: {
            const bool before = p > 0 && isWordChar(run.mText[p - 1]);
            const bool after = p < run.mLength && isWordChar(run.mText[p]);
            ok = (before != after) == (mKind == kWordBoundary);
            break;
        }
        }
        return ok && next(p);
    }

    Kind mKind;
};

class reBackref : public reAtom {
public:
    explicit reBackref(int group) : mGroup(group) {}
    bool step(RegExpRunData& run, int p, const reContinuation& next) override
    {
        if (mGroup >= run.mCaptureCount)
            return next(p);
        const Capture c = run.mCaptures[mGroup];
        if (c.start < 0)
            return next(p);
        const int n = c.end - c.start;
        if (p + n > run.mLength)
            return false;
        for (int i = 0; i < n; ++i) {
            const char16_t a = run.mText[c.start + i], b = run.mText[p + i];
            if (a != b && !(ignoreCase(run) && fold(a) == fold(b)))
                return false;
        }
        return next(p + n);
    }

    int mGroup;
};

class reGroup : public reAtom {
public:
    enum Look { kNone, kAhead, kNotAhead };

    ~reGroup() override
    {
        for (reAtom* a : mAlternatives)
            deleteAll(a);
    }
    void add(reAtom* atom) override { mAlternatives.push_back(atom); }
    bool canChangeGreed() const override { return mLook == kNone; }
    void captureRange(int& first, int& last) const override
    {
        first = mFirstCapture;
        last = mLastCapture;
    }
    bool step(RegExpRunData& run, int p, const reContinuation& next) override
    {
        if (mLook != kNone) {
            std::vector<Capture> saved(run.mCaptures, run.mCaptures + run.mCaptureCount);
            auto found = [](int) { return true; };
            bool hit = false;
            for (reAtom* alt : mAlternatives)
                if ((hit = stepList(alt, run, p, reMakeContinuation(found))))
                    break;
            if (mLook == kNotAhead || !hit) {
                std::copy(saved.begin(), saved.end(), run.mCaptures);
                return hit == (mLook == kAhead) && next(p);
            }
            if (next(p))
                return true;
            std::copy(saved.begin(), saved.end(), run.mCaptures);
            return false;
        }
        for (reAtom* alt : mAlternatives) {
            const Capture old = mIndex > 0 ? run.mCaptures[mIndex] : Capture{-1, 0};
            auto close = [&](int end) {
                if (mIndex <= 0)
                    return next(end);
                const Capture inner = run.mCaptures[mIndex];
                run.mCaptures[mIndex] = {p, end};
                if (next(end))
                    return true;
                run.mCaptures[mIndex] = inner;
                return false;
            };
            if (stepList(alt, run, p, reMakeContinuation(close)))
                return true;
            if (mIndex > 0)
                run.mCaptures[mIndex] = old;
        }
        return false;
    }

    std::vector<reAtom*> mAlternatives;
    int mIndex = 0;  // capture slot, 0 for a group that does not capture
    int mFirstCapture = 0, mLastCapture = 0;
    Look mLook = kNone;
};

class reRepeat : public reAtom {
public:
    reRepeat(reAtom* inner, int min, int max, bool greedy) : mInner(inner), mMin(min), mMax(max), mGreedy(greedy) {}
    ~reRepeat() override { delete mInner; }
    bool canChangeGreed() const override { return true; }
    void captureRange(int& first, int& last) const override { mInner->captureRange(first, last); }

    // The number of consecutive matches of a one-character atom from p, up to the maximum.
    int longestRun(RegExpRunData& run, int p) const
    {
        int n = 0;
        auto one = [](int) { return true; };
        while ((mMax < 0 || n < mMax) && p + n < run.mLength && mInner->step(run, p + n, reMakeContinuation(one)))
            ++n;
        return n;
    }

    bool match(RegExpRunData& run) override
    {
        if (mInner->singleWidth() != 1 || mScratch < 0)
            return reAtom::match(run);
        int64_t* s = run.mScratch + mScratch;
        const int base = run.mPosition;
        if (s[1] != base) {
            s[1] = base;
            s[2] = longestRun(run, base);
            s[0] = mGreedy ? s[2] : mMin;
        }
        if (s[0] < mMin || s[0] > s[2])
            return false;
        run.mPosition = base + int(s[0]);
        return true;
    }
    bool changeGreed(RegExpRunData& run) override
    {
        if (mInner->singleWidth() != 1 || mScratch < 0)
            return reAtom::changeGreed(run);
        int64_t* s = run.mScratch + mScratch;
        if (s[1] < 0)
            return false;
        s[0] += mGreedy ? -1 : 1;
        return s[0] >= mMin && s[0] <= s[2];
    }

    bool step(RegExpRunData& run, int p, const reContinuation& next) override
    {
        if (mInner->singleWidth() == 1) {
            const int n = longestRun(run, p);
            if (n < mMin)
                return false;
            if (mGreedy) {
                for (int c = n; c >= mMin; --c)
                    if (next(p + c))
                        return true;
            } else {
                for (int c = mMin; c <= n; ++c)
                    if (next(p + c))
                        return true;
            }
            return false;
        }
        return repeat(run, p, 0, next);
    }

private:
    bool repeat(RegExpRunData& run, int p, int count, const reContinuation& next)
    {
        auto more = [&]() {
            if (mMax >= 0 && count >= mMax)
                return false;
            auto again = [&](int q) {
                // An iteration that takes nothing cannot lead anywhere new.
                if (q == p && count >= mMin)
                    return false;
                return repeat(run, q, count + 1, next);
            };
            // Each repetition starts with the groups inside unset, so a group that takes no
            // part in the last repetition reports none of an earlier one.
            int first, last;
            mInner->captureRange(first, last);
            last = std::min(last, run.mCaptureCount);
            if (first >= last)
                return mInner->step(run, p, reMakeContinuation(again));
            const std::vector<Capture> saved(run.mCaptures + first, run.mCaptures + last);
            for (int i = first; i < last; ++i)
                run.mCaptures[i] = {-1, 0};
            if (mInner->step(run, p, reMakeContinuation(again)))
                return true;
            std::copy(saved.begin(), saved.end(), run.mCaptures + first);
            return false;
        };
        if (mGreedy) {
            if (more())
                return true;
            return count >= mMin && next(p);
        }
        if (count >= mMin && next(p))
            return true;
        return more();
    }

    reAtom* mInner;
    int mMin, mMax;
    bool mGreedy;
};

// ---- run -------------------------------------------------------------------------------------

RegExpRunData::RegExpRunData(const String& text, RegExpData& data, Capture& captures, int flags)
    : mText(text.units()),
      mLength(text.length()),
      mCaptures(&captures),
      mProgram(data.mProgram),
      mCaptureCount(data.mCaptureCount),
      mScratchCount(data.mScratchCount),
      mFlags(flags)
{
    if (mScratchCount > 0)
        mScratch = static_cast<int64_t*>(Heap::operator new[](sizeof(int64_t) * std::size_t(mScratchCount)));
    for (reAtom* a = mProgram; a; a = a->mNext)
        a->restoreGreed(*this);
}

RegExpRunData::~RegExpRunData()
{
    Heap::operator delete[](mScratch);
}

void RegExpRunData::clearCaptures(int first)
{
    for (int i = first < 0 ? 0 : first; i < mCaptureCount; ++i)
        mCaptures[i].start = -1;
}

// ---- parser ----------------------------------------------------------------------------------

bool reParser::fail(const char* message)
{
    if (!mFailed) {
        mFailed = true;
        mData.mCompileError = message;
    }
    return false;
}

bool reParser::parse()
{
    mPattern = mData.mPattern;
    mData.mCompileError.clear();
    reAtom* program = parseAlternatives(true);
    if (!mFailed && !atEnd())
        fail("Unmatched ')'");
    if (mFailed) {
        reAtom::deleteAll(program);
        mData.mProgram = nullptr;
        mData.mCaptureCount = 0;
        mData.mScratchCount = 0;
        return false;
    }
    int scratch = 0;
    for (reAtom* a = program; a; a = a->mNext) {
        if (a->canChangeGreed()) {
            a->mScratch = scratch;
            scratch += kScratchPerAtom;
        }
    }
    mData.mProgram = program;
    mData.mCaptureCount = mGroups + 1;
    mData.mScratchCount = scratch;
    return true;
}

reAtom* reParser::parseAlternatives(bool topLevel)
{
    const int groupsBefore = mGroups;
    reAtom* first = parseSequence();
    if (peek() != u'|' && topLevel)
        return first;
    auto* group = new reGroup;
    group->add(first);
    while (!mFailed && peek() == u'|') {
        ++mPos;
        group->add(parseSequence());
    }
    group->mFirstCapture = groupsBefore + 1;
    group->mLastCapture = mGroups + 1;
    return group;
}

reAtom* reParser::parseSequence()
{
    reAtom* head = nullptr;
    reAtom** tail = &head;
    while (!mFailed && !atEnd() && peek() != u'|' && peek() != u')') {
        reAtom* term = parseTerm();
        if (!term)
            break;
        *tail = term;
        tail = &term->mNext;
    }
    if (!head)
        head = new reEmpty;
    return head;
}

bool reParser::readNumber(int& value)
{
    const int start = mPos;
    long v = 0;
    while (!atEnd() && peek() >= u'0' && peek() <= u'9') {
        v = v * 10 + (peek() - u'0');
        if (v > 0xFFFF)
            v = 0xFFFF;
        ++mPos;
    }
    value = int(v);
    return mPos > start;
}

reAtom* reParser::parseTerm()
{
    reAtom* atom = parseAtom();
    if (!atom)
        return nullptr;
    int min = -1, max = -1;
    const int at = mPos;
    switch (peek()) {
    case u'*': min = 0, max = -1, ++mPos; break;
    case u'+': min = 1, max = -1, ++mPos; break;
    case u'?': min = 0, max = 1, ++mPos; break;
    case u'{': {
        ++mPos;
        if (readNumber(min)) {
            max = min;
            if (peek() == u',') {
                ++mPos;
                if (!readNumber(max))
                    max = -1;
            }
            if (peek() == u'}') {
                ++mPos;
                break;
            }
        }
        // Not a quantifier: the brace is an ordinary character.
        mPos = at;
        min = -1;
        break;
    }
    default: break;
    }
    if (min < 0)
        return atom;
    if (max >= 0 && min > max) {
        delete atom;
        fail("Numbers out of order in {} quantifier");
        return nullptr;
    }
    bool greedy = true;
    if (peek() == u'?') {
        greedy = false;
        ++mPos;
    }
    if (peek() == u'*' || peek() == u'+' || (peek() == u'?' && !greedy)) {
        delete atom;
        fail("Nothing to repeat");
        return nullptr;
    }
    return new reRepeat(atom, min, max, greedy);
}

reAtom* reParser::parseAtom()
{
    const char16_t c = peek();
    switch (c) {
    case u'*':
    case u'+':
    case u'?':
        fail("Nothing to repeat");
        return nullptr;
    case u'^':
        ++mPos;
        return new reAssert(reAssert::kLineStart);
    case u'$':
        ++mPos;
        return new reAssert(reAssert::kLineEnd);
    case u'.': {
        ++mPos;
        auto* set = new reCharset;
        set->mNegated = true;
        for (char16_t e : {u'\n', u'\r', char16_t(0x2028), char16_t(0x2029)})
            set->addRange(e, e);
        return set;
    }
    case u'[':
        return parseClass();
    case u'\\':
        return parseEscape();
    case u'(': {
        ++mPos;
        reGroup::Look look = reGroup::kNone;
        bool capture = true;
        if (peek() == u'?') {
            const char16_t kind = mPos + 1 < mPattern.length() ? mPattern[mPos + 1] : 0;
            if (kind == u':')
                capture = false;
            else if (kind == u'=')
                look = reGroup::kAhead, capture = false;
            else if (kind == u'!')
                look = reGroup::kNotAhead, capture = false;
            else {
                fail("Invalid group");
                return nullptr;
            }
            mPos += 2;
        }
        const int index = capture ? ++mGroups : 0;
        const int firstInside = mGroups + (capture ? 0 : 1);
        reAtom* body = parseAlternatives(false);
        auto* group = static_cast<reGroup*>(body);
        if (mFailed) {
            delete group;
            return nullptr;
        }
        if (peek() != u')') {
            delete group;
            fail("Unterminated group");
            return nullptr;
        }
        ++mPos;
        group->mIndex = index;
        group->mLook = look;
        group->mFirstCapture = capture ? index : firstInside;
        group->mLastCapture = mGroups + 1;
        return group;
    }
    default:
        ++mPos;
        return new reChar(c);
    }
}

bool reParser::parseClassEscape(reCharset& set)
{
    // At the character after the backslash.
    const char16_t e = peek();
    int cls = 0;
    switch (e) {
    case u'd': cls = reCharset::kDigit; break;
    case u'D': cls = reCharset::kNotDigit; break;
    case u'w': cls = reCharset::kWord; break;
    case u'W': cls = reCharset::kNotWord; break;
    case u's': cls = reCharset::kSpace; break;
    case u'S': cls = reCharset::kNotSpace; break;
    default: return false;
    }
    ++mPos;
    set.mClasses |= cls;
    return true;
}

namespace {

int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Reads the character an escape stands for, from the character after the backslash.
char16_t escapedChar(const String& pattern, int& pos)
{
    const char16_t e = pattern[pos++];
    switch (e) {
    case u'n': return u'\n';
    case u'r': return u'\r';
    case u't': return u'\t';
    case u'f': return u'\f';
    case u'v': return u'\v';
    case u'0': return 0;
    case u'c':
        if (pos < pattern.length() && ((pattern[pos] | 0x20) >= u'a' && (pattern[pos] | 0x20) <= u'z'))
            return char16_t(pattern[pos++] % 32);
        return e;
    case u'x':
    case u'u': {
        const int digits = e == u'x' ? 2 : 4;
        int v = 0;
        for (int i = 0; i < digits; ++i) {
            const int h = pos + i < pattern.length() ? hexValue(pattern[pos + i]) : -1;
            if (h < 0)
                return e;
            v = v * 16 + h;
        }
        pos += digits;
        return char16_t(v);
    }
    default: return e;
    }
}

}  // namespace

reAtom* reParser::parseEscape()
{
    ++mPos;
    if (atEnd()) {
        fail("\\ at end of pattern");
        return nullptr;
    }
    const char16_t e = peek();
    if (e == u'b' || e == u'B') {
        ++mPos;
        return new reAssert(e == u'b' ? reAssert::kWordBoundary : reAssert::kNotWordBoundary);
    }
    if (e >= u'1' && e <= u'9') {
        int n;
        readNumber(n);
        return new reBackref(n);
    }
    auto* set = new reCharset;
    if (parseClassEscape(*set))
        return set;
    delete set;
    return new reChar(escapedChar(mPattern, mPos));
}

reAtom* reParser::parseClass()
{
    ++mPos;
    auto* set = new reCharset;
    if (peek() == u'^') {
        set->mNegated = true;
        ++mPos;
    }
    while (!atEnd() && peek() != u']') {
        char16_t lo;
        if (peek() == u'\\') {
            ++mPos;
            if (atEnd())
                break;
            if (parseClassEscape(*set))
                continue;
            lo = peek() == u'b' ? (++mPos, u'\b') : escapedChar(mPattern, mPos);
        } else {
            lo = mPattern[mPos++];
        }
        char16_t hi = lo;
        if (peek() == u'-' && mPos + 1 < mPattern.length() && mPattern[mPos + 1] != u']') {
            ++mPos;
            if (peek() == u'\\') {
                ++mPos;
                if (atEnd())
                    break;
                hi = peek() == u'b' ? (++mPos, u'\b') : escapedChar(mPattern, mPos);
            } else {
                hi = mPattern[mPos++];
            }
            if (hi < lo) {
                delete set;
                fail("Range out of order in character class");
                return nullptr;
            }
        }
        set->addRange(lo, hi);
    }
    if (atEnd()) {
        delete set;
        fail("Unterminated character class");
        return nullptr;
    }
    ++mPos;
    return set;
}

}  // namespace QzCore
