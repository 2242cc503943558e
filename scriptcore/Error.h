#pragma once
// Error codes collected on a stack of records that copies of an error share.
#include <cstdint>

#include "scriptcore/Heap.h"
#include "scriptcore/String.h"

namespace QzCore {

class LiveObject;
class Variant;

// An object a record owns and copies along with itself.
class Cloneable : public Root {
public:
    ~Cloneable() override;
    virtual void clone(Cloneable** copy, bool deep) const = 0;
};

class ErrorInfo : public Root {
public:
    ErrorInfo(int code, const String& text, const Cloneable* object, bool expand);
    ErrorInfo(int code, const Variant& value, const Cloneable* object);
    ErrorInfo(const ErrorInfo& other);
    ErrorInfo& operator=(const ErrorInfo&) = delete;
    ~ErrorInfo() override;

    // Created undefined on first request.
    Variant& getErrorData() const;

    ErrorInfo* mNext = nullptr;
    String mMessage;
    String mFileName;
    String mSource;
    mutable Variant* mErrorData = nullptr;
    Cloneable* mObject = nullptr;
    int32_t mLine = -1;
    int32_t mOffset = -1;
    int32_t mColumn = -1;
    uint16_t mLength = 0;
    int32_t mCode = 0;

private:
    void takeObject(const Cloneable* object);
};

struct ErrorData : public Heap {
    ErrorInfo* mTop = nullptr;
    int32_t mRefCount = 1;
};

class Error : public Heap {
public:
    Error();
    Error(int code, const String& text, bool expand);
    Error(const Error& other);
    Error& operator=(const Error& other);
    ~Error();

    void erase();
    void push(int code, const String& text, const Cloneable* object, bool expand);
    void push(int code, const Cloneable* object = nullptr);
    void push(int code, const Variant& value, const Cloneable* object);
    void push(int code, const LiveObject& object, int id, bool flag, const Cloneable* attached);
    void push(const ErrorInfo& record);
    void push(const Error& other);
    void setMoreInfo(const String& source, int line, int offset, int column, uint16_t length);
    void getFullText(String& out) const;
    void unique();

    bool isEmpty() const { return mData->mTop == nullptr; }
    // The newest record, or null.
    const ErrorInfo* getTop() const { return mData->mTop; }
    // The code of the newest record, 0 when empty.
    int getCode() const { return mData->mTop ? mData->mTop->mCode : 0; }

    static void defineError(int code, const String& message, const char* className);
    static void undefineError(int code);
    static bool getErrorDefinition(int code, String& message, String& className);
    static bool isErrorClass(const String& name);

private:
    template <typename Build>
    void pushRecord(Build build);
    void release();
    bool isPreset() const;

    ErrorData* mData;
};

class ErrorSetup {
public:
    static void setup(bool start);
};

}  // namespace QzCore

// The localized message of a code; out may hold a default text on entry.
void QzGetErrorMsg(int code, QzCore::String& out);
void QzErrorSetup(bool start);
