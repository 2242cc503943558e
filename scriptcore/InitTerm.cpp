#include "scriptcore/InitTerm.h"

#include <iterator>

#include "scriptcore/Array.h"
#include "scriptcore/CoreInternal.h"
#include "scriptcore/Encoder.h"
#include "scriptcore/Error.h"
#include "scriptcore/FileSpec.h"
#include "scriptcore/Heap.h"
#include "scriptcore/InitTermSteps.h"
#include "scriptcore/LocalContext.h"
#include "scriptcore/Localizer.h"
#include "scriptcore/Lock.h"
#include "scriptcore/String.h"
#include "scriptcore/Thread.h"
#include "scriptcore/live/LiveObject.h"
#include "scriptcore/live/UnitValue.h"

unsigned char gQzStartupDLL = 1;

namespace QzCore {

int32_t gInitTermCount;

namespace {
unsigned char gUIEnabled = 1;

SetupObserver gSetupObserver;

// Reads the process's current folder into the starting thread's context, creating the context.
void QzCurrentFolderSetup(bool start)
{
    if (!start)
        return;
    // Only the record is filled: the first use on the thread still reads the folder itself.
    FileOSSpecific::getCurrentDir(Context::get()->mCurrentFolder);
}

struct Step {
    const char* name;
    void (*setup)(bool);
};

// The fixed order of start; stop runs it backwards, so the lock table goes first.
const Step kSetups[] = {
    {"QzAllocatorSetup", QzAllocatorSetup},
    {"QzTLSSetup", QzTLSSetup},
    {"QzThreadSetup", QzThreadSetup},
    {"QzStringSetup", QzStringSetup},
    {"QzLocalizerSetup", QzLocalizerSetup},
    {"QzEncoderSetup", QzEncoderSetup},
    {"QzErrorSetup", QzErrorSetup},
    {"QzTimeSetup", QzTimeSetup},
    {"QzArraySetup", QzArraySetup},
    {"QzLiveObjectSetup", QzLiveObjectSetup},
    {"QzDictionarySetup", QzDictionarySetup},
    {"QzUnitStdConverterSetup", QzUnitStdConverterSetup},
    {"QzUnitConverterSetup", QzUnitConverterSetup},
    {"QzUnitValueObjectSetup", QzUnitValueObjectSetup},
    {"QzFileOSSpecificSetup", QzFileOSSpecificSetup},
    {"QzCurrentFolderSetup", QzCurrentFolderSetup},
    {"QzLocksSetup", QzLocksSetup},
};

void runSetup(const Step& step, bool start)
{
    if (gSetupObserver)
        gSetupObserver(step.name, start);
    step.setup(start);
}
}  // namespace

SetupObserver setSetupObserver(SetupObserver observer)
{
    SetupObserver previous = gSetupObserver;
    gSetupObserver = observer;
    return previous;
}

int32_t getVersion()
{
    return 0x0003072D;
}

void InitTerm::init()
{
    if (QzAtomicInc(&gInitTermCount) != 1)
        return;
    size_t done = 0;
    try {
        for (; done < std::size(kSetups); ++done)
            runSetup(kSetups[done], true);
    } catch (...) {
        // Not half started: what ran is stopped again, in reverse, and the count restored.
        while (done > 0) {
            try {
                runSetup(kSetups[--done], false);
            } catch (...) {
            }
        }
        QzAtomicDec(&gInitTermCount);
        throw;
    }
    gQzStartupDLL = 0;
}

void InitTerm::exit()
{
    if (gInitTermCount == 1) {
        LocalContext* context = Context::get();
        if (context->mHostObject) {
            delete context->mHostObject;
            context->mHostObject = nullptr;
        }
        for (size_t i = std::size(kSetups); i > 0; --i)
            runSetup(kSetups[i - 1], false);
    }
    if (gInitTermCount > 0)
        QzAtomicDec(&gInitTermCount);
}

bool InitTerm::isInitialized()
{
    return gInitTermCount > 0;
}

void InitTerm::setMT()
{
    CoreCritical::setMultiThreaded();
    QzTLSSetMT();
}

void InitTerm::enableUI(bool enable)
{
    gUIEnabled = enable ? 1 : 0;
}

bool InitTerm::isUIEnabled()
{
    return gUIEnabled != 0;
}

void InitTerm::setStartupSpec(const char* path)
{
    if (path != nullptr)
        QzFileOSSpecificSetStartup(path);
}

}  // namespace QzCore
