#include "scriptcore/RegExp.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "scriptcore/Lock.h"
#include "scriptcore/regexp/ReAtom.h"

namespace QzCore {

RegExpData::~RegExpData()
{
    reAtom::deleteAll(mProgram);
}

RegExp::RegExp() : mData(new RegExpData(String("(?:)"), 0))
{
    mData->mProgram = new reEmpty;
    mData->mCaptureCount = 1;
}

RegExp::RegExp(const String& pattern, int flags) : mData(new RegExpData(pattern, flags))
{
    try {
        reParser(*mData).parse();
    } catch (...) {
        mData->release();
        throw;
    }
}

RegExp::RegExp(const RegExp& other) : Heap(other), mData(other.mData)
{
    QzAtomicInc(&mData->mRefCount);
}

RegExp& RegExp::operator=(const RegExp& other)
{
    if (mData != other.mData) {
        QzAtomicInc(&other.mData->mRefCount);
        mData->release();
        mData = other.mData;
    }
    return *this;
}

RegExp::~RegExp()
{
    mData->release();
}

Capture* RegExp::createCaptureList() const
{
    const int n = mData->mCaptureCount > 0 ? mData->mCaptureCount : 1;
    auto* list = static_cast<Capture*>(Heap::operator new[](sizeof(Capture) * std::size_t(n)));
    for (int i = 0; i < n; ++i)
        list[i] = {-1, 0};
    return list;
}

namespace {

// Matches from atom through the rest of its list, backtracking over repeat counts.
bool chainMatch(reAtom* atom, RegExpRunData& run)
{
    int base = run.mPosition;
    while (atom && !atom->canChangeGreed()) {
        run.mPosition = base;
        if (!atom->match(run))
            return false;
        base = run.mPosition;
        atom = atom->mNext;
    }
    if (!atom)
        return true;
    for (;;) {
        run.mPosition = base;
        if (atom->match(run)) {
            reAtom* next = atom->mNext;
            bool failed = false;
            while (next && !next->canChangeGreed()) {
                if (!next->match(run)) {
                    failed = true;
                    break;
                }
                next = next->mNext;
            }
            if (!failed) {
                if (!next || chainMatch(next, run))
                    return true;
            }
        }
        if (!atom->changeGreed(run)) {
            atom->restoreGreed(run);
            return false;
        }
    }
}

}  // namespace

bool RegExp::match(const String& text, int start, Capture& captures) const
{
    RegExpRunData run(text, *mData, captures, mData->mFlags);
    run.mPosition = start;
    run.clearCaptures(0);
    const int length = text.length();
    if (start < 0 || (length > 0 && start >= length))
        return false;
    // A pattern that did not compile matches nothing; its compile error tells why.
    if (!mData->mProgram)
        return false;
    bool found = false;
    int p = start;
    for (; p <= length; ++p) {
        run.mPosition = p;
        if (chainMatch(mData->mProgram, run)) {
            found = true;
            break;
        }
    }
    for (reAtom* a = mData->mProgram; a; a = a->mNext)
        a->restoreGreed(run);
    if (!found) {
        run.clearCaptures(0);
        return false;
    }
    (&captures)[0] = {p, run.mPosition};
    return true;
}

}  // namespace QzCore

// The file layer's POSIX functions; this platform links them directly.
int unix_rename(const char* from, const char* to)
{
    return std::rename(from, to);
}

int unix_unlink(const char* path)
{
    return ::unlink(path);
}

int unix_rmdir(const char* path)
{
    return ::rmdir(path);
}

int unix_lstat(const char* path, struct stat* info)
{
    return ::lstat(path, info);
}

int unix_symlink(const char* target, const char* link)
{
    return ::symlink(target, link);
}

int unix_readlink(const char* path, char* buffer, int size)
{
    if (size < 0)
        return -1;
    return int(::readlink(path, buffer, std::size_t(size)));
}

const char* unix_getenv(const char* name)
{
    return std::getenv(name);
}
