#pragma once
// The record behind a FileSpec: the path, which is the truth, and a cached reference
// to the entry or, when only the last element is missing, to the folder that would hold it.
#include "platform/catalog/catalog.h"
#include "scriptcore/Heap.h"
#include "scriptcore/String.h"

namespace QzCore {

// The platform's reference to an existing entry: its identity, all zero for none.
using FSRef = platform::catalog::NodeRef;

class SpecData : public Root {
public:
    ~SpecData() override;
    String mPath;
};

class FileSpecData : public SpecData {
public:
    ~FileSpecData() override;
    // Copies every field, the temporary mark included.
    void copyFrom(const FileSpecData& other);

    bool mTemporary = false;
    FSRef mRef{};
    String mLeaf;
};

}  // namespace QzCore
