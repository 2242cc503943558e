#include "scriptcore/VariantFileSpec.h"

#include "scriptcore/FileSpec.h"
#include "scriptcore/FileWrapper.h"
#include "scriptcore/RegExp.h"

namespace QzCore::detail {

FileSpec* fileSpecCopy(const FileSpec& spec)
{
    return new (Heap::operator new(sizeof(FileSpec))) FileSpec(spec);
}

void fileSpecDelete(FileSpec* spec)
{
    if (spec) {
        spec->~FileSpec();
        Heap::operator delete(spec);
    }
}

bool fileSpecEqual(const FileSpec& a, const FileSpec& b)
{
    return a == b;
}

bool fileSpecSameFile(const FileSpec& a, const FileSpec& b)
{
    return a == b || a.getResolvedPath() == b.getResolvedPath();
}

FileSpec* fileSpecFromText(const String& text)
{
    return new (Heap::operator new(sizeof(FileSpec))) FileSpec(text, false);
}

const FileSpec* fileSpecOfData(Root* data)
{
    if (auto* wrapper = dynamic_cast<FileWrapper*>(data))
        return &wrapper->getFileSpec();
    return nullptr;
}

const RegExp* regExpOfData(Root*)
{
    // The engine's RegExp class keeps its expression in a record of its own (subsystem 6).
    return nullptr;
}

}  // namespace QzCore::detail
