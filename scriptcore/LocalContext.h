#pragma once
// The per-thread record: library settings and the block cache.
#include <cstdint>

#include "scriptcore/FileSpecData.h"
#include "scriptcore/Heap.h"
#include "scriptcore/String.h"
#include "scriptcore/Variant.h"
#include "scriptcore/WordArray.h"

namespace QzScript {
class Engine;
}

namespace QzCore {

class Encoder;
class Localizer;
class Lock;
class LocalContext;

class Context {
public:
    // The calling thread's context, created on first use; until multi-threaded mode all threads share one.
    static LocalContext* get();

    Encoder* mDefaultEncoder = nullptr;
    Localizer* mLocalizer = nullptr;
    QzScript::Engine* mEngine = nullptr;
    Root* mHostObject = nullptr;
    Lock* mLocks = nullptr;
    Root* mEngineContext = nullptr;
    bool (*mDebugCallback)(QzScript::Engine*) = nullptr;
};

class LocalContext : public Context {
public:
    LocalContext();
    ~LocalContext();
    LocalContext(const LocalContext&) = delete;
    LocalContext& operator=(const LocalContext&) = delete;

    // Sets the block cache budget in bytes and empties the class lists.
    void setupCache(int budget);
    // Makes the conversion buffer hold n bytes followed by four zero bytes; returns it.
    char* mbcsAlloc(int bytes);

    struct SizeClass {
        int32_t maxCount;
        int32_t count;
        void* first;
    };

    // The top of the localizer stack is its last element.
    TSimpleArray<Localizer> mLocalizerStack;
    String mDefaultNamespace;
    // A temporary that callers may empty and hand out (unset array elements read as it).
    Variant mScratchVariant;
    char* mConversionBuffer = nullptr;
    int32_t mConversionSize = 0;
    int32_t mEncodedLength = 0;
    int32_t mDSTKey = INT32_MIN;  // no minute cached yet
    int32_t mDSTFlag = 0;
    uint32_t mBaseUnitType = 0x696E6368;  // 'inch'
    double mBaseUnitValue = 1.0 / 72.0;
    int32_t mCacheBudget = 0;
    // The thread's current folder, read on first use.
    FileSpecData mCurrentFolder;
    bool mCurrentFolderValid = false;
    SizeClass mSizeClasses[Heap::kSizeClasses] = {};
};

}  // namespace QzCore

void QzTLSSetup(bool start);
void QzTLSSetMT();
