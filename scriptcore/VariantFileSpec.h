#pragma once
// What a Variant needs of file specs and of the data that script objects carry, kept
// apart so that the value does not depend on the file layer's headers.
#include "scriptcore/Heap.h"
#include "scriptcore/String.h"

namespace QzCore {

class FileSpec;
class RegExp;

namespace detail {

FileSpec* fileSpecCopy(const FileSpec& spec);
void fileSpecDelete(FileSpec* spec);
bool fileSpecEqual(const FileSpec& a, const FileSpec& b);
// Equal, or their resolved paths are.
bool fileSpecSameFile(const FileSpec& a, const FileSpec& b);
// A FileSpec made from text read as a URI; null while the file layer is missing.
FileSpec* fileSpecFromText(const String& text);
// The FileSpec of a script object's data when it is a file wrapper.
const FileSpec* fileSpecOfData(Root* data);
// The expression of a script object's data when it holds one.
const RegExp* regExpOfData(Root* data);

}  // namespace detail
}  // namespace QzCore
