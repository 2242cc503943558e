#include "scriptcore/Error.h"

#include <new>

#include "scriptcore/HashTable.h"
#include "scriptcore/Localizer.h"
#include "scriptcore/Lock.h"
#include "scriptcore/Variant.h"
#include "scriptcore/live/LiveObject.h"

namespace QzCore {

namespace {

struct TableRow {
    int16_t code;
    const char* className;
    const char* message;
};

const TableRow kErrorTable[] = {
    {0, "", ""},
    {1, "Error", "%1"},
    {2, "ReferenceError", "%1 is undefined"},
    {3, "ReferenceError", "Cannot assign value"},
    {4, "SyntaxError", "Unterminated string constant"},
    {5, "SyntaxError", "Unterminated comment"},
    {6, "SyntaxError", "Bad digit in number"},
    {7, "SyntaxError", "Language feature '%1' is not supported"},
    {8, "SyntaxError", "Syntax error"},
    {9, "SyntaxError", "Illegal use of reserved word '%1'"},
    {10, "SyntaxError", "Illegal break or continue outside a loop"},
    {11, "SyntaxError", "Label not found"},
    {12, "SyntaxError", "Expression is not constant"},
    {13, "SyntaxError", "Too many closing braces"},
    {14, "SyntaxError", "No matching closing brace found"},
    {15, "SyntaxError", "Try without catch or finally"},
    {16, "SyntaxError", "catch/finally without try"},
    {17, "TypeError", "Variable name expected"},
    {18, "TypeError", "Variable or value expected"},
    {19, "TypeError", "Bad argument %1"},
    {20, "TypeError", "Bad argument list"},
    {21, "TypeError", "%1 is not an object"},
    {22, "ReferenceError", "%1 does not have a constructor"},
    {23, "ReferenceError", "%1 does not have a value"},
    {24, "ReferenceError", "%1 is not a function"},
    {25, "SyntaxError", "Expected: %1"},
    {26, "Error", "%1 cannot work with instances of this class"},
    {27, "InternalError", "Stack overrun"},
    {-28, "FatalError", "Out of memory"},
    {-29, "FatalError", "Uncaught exception %1"},
    {30, "SyntaxError", "Illegal 'return' outside of a function body"},
    {31, "URIError", "Bad or invalid URI: %1"},
    {32, "Error", "Cannot execute"},
    {-33, "InternalError", "Internal error"},
    {-34, "FatalError", "Execution halted"},
    {-35, "FatalError", "Timeout while waiting for the engine"},
    {-36, "FatalError", "Not implemented"},
    {37, "SyntaxError", "Character conversion error"},
    {38, "SyntaxError", "Partial multibyte character found"},
    {39, "SyntaxError", "More than one switch default"},
    {40, "TypeError", "%1 redeclared"},
    {41, "RangeError", "%1 is out of range"},
    {42, "SyntaxError", "Catch after unconditional catch"},
    {43, "EvalError", "Evaluation error"},
    {44, "TypeError", "Cannot convert"},
    {45, "ReferenceError", "Object is invalid"},
    {46, "ReferenceError", "%1 is read only"},
    {47, "TypeError", "Data type mismatch"},
    {48, "IOError", "File or folder does not exist"},
    {49, "IOError", "File or folder already exists"},
    {50, "IOError", "I/O device is not open"},
    {51, "IOError", "Read past EOF"},
    {52, "IOError", "I/O error"},
    {53, "ReferenceError", "Permission denied"},
    {54, "Error", "Uncaught JavaScript exception: %1"},
    {55, "Error", "Object does not support the property or method '%1'"},
    {56, "IOError", "Cannot connect to %1"},
    {57, "IOError", "Cannot resolve reference"},
    {58, "IOError", "I/O Timeout"},
    {59, "IOError", "No response"},
    {60, "SyntaxError", "Not well-formed (invalid token)"},
    {61, "SyntaxError", "Unclosed token"},
    {62, "SyntaxError", "Mismatched tag"},
    {63, "TypeError", "Duplicate attribute"},
    {64, "TypeError", "Junk after document element"},
    {65, "TypeError", "Entity parsing error"},
    {66, "TypeError", "XML declaration not at start of external entity"},
    {67, "TypeError", "Unknown encoding"},
    {68, "TypeError", "Encoding specified in XML declaration is incorrect"},
    {69, "TypeError", "Unclosed CDATA section"},
    {70, "TypeError", "Requested feature requires DTD support"},
    {71, "TypeError", "Unexpected DOCTYPE name"},
    {72, "TypeError", "Unbound namespace prefix"},
    {73, "SyntaxError", "Unknown axis name: %1"},
    {74, "ReferenceError", "Unsupported axis"},
    {75, "SyntaxError", "Operand expected, but found %1"},
    {76, "ReferenceError", "Node set expected"},
    {77, "SyntaxError", "Node test expected, but found %1"},
    {78, "TypeError", "Cannot set property %1"},
};
constexpr int kTableRows = int(sizeof(kErrorTable) / sizeof(kErrorTable[0]));
static_assert(kTableRows == 79);

const char* const kPredefinedClasses[] = {"Error",      "TypeError",   "SyntaxError", "ReferenceError", "InternalError",
                                          "FatalError", "RangeError",  "EvalError",   "URIError",       "IOError"};

class UserError : public Root {
public:
    UserError(const String& message, const String& className) : mMessage(message), mClassName(className) {}
    String mMessage;
    String mClassName;
};

TSparseArray<UserError>* gUserErrors;
HashTable* gErrorClasses;

ErrorInfo* gOutOfMemoryRecord;
ErrorInfo* gExceptionRecord;
ErrorData* gEmptyData;
ErrorData* gOutOfMemoryData;
ErrorData* gExceptionData;

int absCode(int code)
{
    return code < 0 ? -code : code;
}

void freeRecords(ErrorInfo* top)
{
    while (top) {
        ErrorInfo* next = top->mNext;
        delete top;
        top = next;
    }
}

bool isStatic(const ErrorData* data)
{
    return data == gEmptyData || data == gOutOfMemoryData || data == gExceptionData;
}

ErrorData* share(ErrorData* data)
{
    QzAtomicInc(&data->mRefCount);
    return data;
}

// Builds the finished message: the localized message of the code with "%1" replaced by text.
String expandedMessage(int code, const String& defaultText, const String& argument)
{
    String message = defaultText;
    QzGetErrorMsg(code, message);
    message.replaceAll(String("%1"), argument);
    return message;
}

}  // namespace

Cloneable::~Cloneable() = default;

void ErrorInfo::takeObject(const Cloneable* object)
{
    if (object)
        object->clone(&mObject, true);
}

ErrorInfo::ErrorInfo(int code, const String& text, const Cloneable* object, bool expand) : mCode(code)
{
    mMessage = expand ? expandedMessage(code, text, text) : text;
    takeObject(object);
}

ErrorInfo::ErrorInfo(int code, const Variant& value, const Cloneable* object) : mCode(code)
{
    mMessage = expandedMessage(code, String(), value.toString());
    mErrorData = new Variant(value);
    try {
        takeObject(object);
    } catch (...) {
        // The destructor does not run for a record that was never built.
        delete mErrorData;
        throw;
    }
}

ErrorInfo::ErrorInfo(const ErrorInfo& other)
    : Root(),
      mMessage(other.mMessage),
      mFileName(other.mFileName),
      mSource(other.mSource),
      mLine(other.mLine),
      mOffset(other.mOffset),
      mColumn(other.mColumn),
      mLength(other.mLength),
      mCode(other.mCode)
{
    if (other.mErrorData)
        mErrorData = new Variant(*other.mErrorData);
    try {
        takeObject(other.mObject);
    } catch (...) {
        delete mErrorData;
        throw;
    }
}

ErrorInfo::~ErrorInfo()
{
    delete mErrorData;
    delete mObject;
}

Variant& ErrorInfo::getErrorData() const
{
    if (!mErrorData)
        mErrorData = new Variant;
    return *mErrorData;
}

Error::Error() : mData(share(gEmptyData)) {}

Error::Error(int code, const String& text, bool expand) : mData(share(gEmptyData))
{
    push(code, text, nullptr, expand);
}

Error::Error(const Error& other) : Heap(other), mData(share(other.mData)) {}

Error& Error::operator=(const Error& other)
{
    if (mData != other.mData) {
        ErrorData* data = share(other.mData);
        release();
        mData = data;
    }
    return *this;
}

Error::~Error()
{
    release();
}

void Error::release()
{
    if (QzAtomicDec(&mData->mRefCount) <= 0 && !isStatic(mData)) {
        freeRecords(mData->mTop);
        delete mData;
    }
    mData = nullptr;
}

void Error::erase()
{
    release();
    mData = share(gEmptyData);
}

bool Error::isPreset() const
{
    return mData == gOutOfMemoryData || mData == gExceptionData;
}

void Error::unique()
{
    if (mData->mRefCount <= 1 && !isStatic(mData))
        return;
    auto* copy = new ErrorData;
    try {
        ErrorInfo** tail = &copy->mTop;
        for (const ErrorInfo* r = mData->mTop; r; r = r->mNext) {
            *tail = new ErrorInfo(*r);
            tail = &(*tail)->mNext;
        }
    } catch (...) {
        freeRecords(copy->mTop);
        delete copy;
        throw;
    }
    release();
    mData = copy;
}

template <typename Build>
void Error::pushRecord(Build build)
{
    if (isPreset())
        return;
    try {
        unique();
        ErrorInfo* record = build();
        record->mNext = mData->mTop;
        mData->mTop = record;
    } catch (const std::bad_alloc&) {
        release();
        mData = share(gOutOfMemoryData);
    } catch (...) {
        release();
        mData = share(gExceptionData);
    }
}

void Error::push(int code, const String& text, const Cloneable* object, bool expand)
{
    pushRecord([&] { return new ErrorInfo(code, text, object, expand); });
}

void Error::push(int code, const Cloneable* object)
{
    push(code, String(), object, true);
}

void Error::push(int code, const Variant& value, const Cloneable* object)
{
    pushRecord([&] { return new ErrorInfo(code, value, object); });
}

void Error::push(int code, const LiveObject& object, int id, bool flag, const Cloneable* attached)
{
    // The live object's text is the whole message already.
    String text;
    object.getErrorText(text, code, id, flag);
    push(code, text, attached, false);
}

void Error::push(const ErrorInfo& record)
{
    pushRecord([&] {
        auto* copy = new ErrorInfo(record);
        copy->mNext = nullptr;
        return copy;
    });
}

void Error::push(const Error& other)
{
    // Bottom record first, so that the other's order is kept on top of ours.
    TSimpleArray<const ErrorInfo> records;
    for (const ErrorInfo* r = other.mData->mTop; r; r = r->mNext)
        records.append(r);
    Error keep(other);
    for (int i = records.count() - 1; i >= 0; --i)
        push(*records.get(i));
}

void Error::setMoreInfo(const String& source, int line, int offset, int column, uint16_t length)
{
    if (isEmpty() || isPreset())
        return;
    unique();
    ErrorInfo* top = mData->mTop;
    top->mSource = source;
    top->mLine = line;
    top->mOffset = offset;
    top->mColumn = column;
    top->mLength = length;
}

void Error::getFullText(String& out) const
{
    out.clear();
    for (const ErrorInfo* r = mData->mTop; r; r = r->mNext) {
        if (r != mData->mTop)
            out += "\n- ";
        out += r->mMessage;
    }
}

void Error::defineError(int code, const String& message, const char* className)
{
    const String name(className && *className ? className : "Error");
    if (!gUserErrors)
        gUserErrors = new TSparseArray<UserError>;
    if (!gErrorClasses)
        gErrorClasses = new HashTable;
    const int k = absCode(code);
    auto* definition = new UserError(message, name);
    delete gUserErrors->find(k);
    gUserErrors->set(k, definition);
    gErrorClasses->set(name, 1);
}

void Error::undefineError(int code)
{
    if (!gUserErrors)
        return;
    UserError* definition = gUserErrors->remove(absCode(code));
    if (!definition)
        return;
    if (gErrorClasses)
        gErrorClasses->remove(definition->mClassName);
    delete definition;
}

bool Error::getErrorDefinition(int code, String& message, String& className)
{
    const int k = absCode(code);
    if (gUserErrors) {
        if (const UserError* definition = gUserErrors->find(k)) {
            message = definition->mMessage;
            className = definition->mClassName;
            return true;
        }
    }
    if (k < kTableRows) {
        message = kErrorTable[k].message;
        className = kErrorTable[k].className;
        return true;
    }
    message = "Error #%1";
    className = "Error";
    return false;
}

bool Error::isErrorClass(const String& name)
{
    if (gErrorClasses && gErrorClasses->hasKey(name))
        return true;
    for (const char* predefined : kPredefinedClasses)
        if (name.cmp(predefined) == 0)
            return true;
    return false;
}

void ErrorSetup::setup(bool start)
{
    if (start) {
        gOutOfMemoryRecord = new ErrorInfo(-28, String("Out of memory"), nullptr, false);
        gExceptionRecord = new ErrorInfo(-29, String("Uncaught Exception"), nullptr, false);
        gEmptyData = new ErrorData;
        gOutOfMemoryData = new ErrorData;
        gOutOfMemoryData->mTop = gOutOfMemoryRecord;
        gExceptionData = new ErrorData;
        gExceptionData->mTop = gExceptionRecord;
        return;
    }
    if (gUserErrors)
        gUserErrors->destroyAll();
    delete gUserErrors;
    gUserErrors = nullptr;
    delete gErrorClasses;
    gErrorClasses = nullptr;
    delete gEmptyData;
    delete gOutOfMemoryData;
    delete gExceptionData;
    gEmptyData = gOutOfMemoryData = gExceptionData = nullptr;
    delete gOutOfMemoryRecord;
    delete gExceptionRecord;
    gOutOfMemoryRecord = gExceptionRecord = nullptr;
}

}  // namespace QzCore

void QzGetErrorMsg(int code, QzCore::String& out)
{
    using namespace QzCore;
    const int k = absCode(code);
    const bool hadDefault = !out.isEmpty();
    bool prefix = true;
    bool general = false;
    const UserError* definition = gUserErrors ? gUserErrors->find(k) : nullptr;
    if (definition) {
        out = definition->mMessage;
        prefix = !hadDefault;
    } else if (k < kTableRows) {
        out = kErrorTable[k].message;
    } else if (hadDefault) {
        prefix = false;
    } else {
        out = "Error #%1";
        general = true;
    }
    if (prefix) {
        String key;
        if (general) {
            key = "$$$/QG/Jorvex/Errors/General=";
        } else {
            key = "$$$/QG/Jorvex/Errors/Err";
            char digits[16];
            int n = 0;
            int v = k;
            do {
                digits[n++] = char('0' + v % 10);
                v /= 10;
            } while (v > 0);
            while (n > 0)
                key += digits[--n];
            key += "=";
        }
        out.insert(key, 0);
    }
    Localizer::getErrorMessage(k, out);
}

void QzErrorSetup(bool start)
{
    QzCore::ErrorSetup::setup(start);
}
