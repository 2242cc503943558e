#pragma once
// Native objects shown to scripts: the reference-counted, lockable base, the live object with
// its dynamic properties, and the collections that keep their elements in an Array.
#include <cstdint>

#include "scriptcore/Array.h"
#include "scriptcore/Broadcaster.h"
#include "scriptcore/Heap.h"
#include "scriptcore/Lock.h"
#include "scriptcore/String.h"
#include "scriptcore/Variant.h"
#include "scriptcore/WordArray.h"

namespace QzCore {

class Error;

// Four-character interface codes for getAs.
constexpr int32_t kLiveObjectTag = 0x206F626A;  // ' obj'
constexpr int32_t kLiveValueTag = 0x2076616C;   // ' val'
constexpr int32_t kLiveCollectionTag = 0x20636F6C;  // ' col'
constexpr int32_t kLiveArrayTag = 0x20617272;   // ' arr'
constexpr int32_t kLiveArrayDataTag = 0x20617264;  // ' ard'
constexpr int32_t kUnitValueTag = 0x756E5641;   // 'unVA'

enum InfoType : int32_t {
    kInfoReadOnly = 1,
    kInfoReadWrite = 2,
    kInfoMethod = 5,
    kInfoReadWriteCallable = 6,
    kInfoReadOnlyCallable = 7,
    kInfoUnknown = 16,
    kInfoSuppressed = 17,
};

inline bool canGet(int type)
{
    return type == 1 || type == 2 || type == 6 || type == 7;
}
inline bool canPut(int type)
{
    return type == 2 || type == 6;
}
inline bool canCall(int type)
{
    return type == 5 || type == 6 || type == 7;
}

// Lookup flags.
constexpr int kLangJavaScript = 0x10000;
constexpr int kLangCaseless = 0x40000;
constexpr int kEnumMethods = int(0x80000000u);
constexpr int kEnumReadOnly = 0x40000000;
constexpr int kEnumReadWrite = 0x20000000;
constexpr int kEnumHidden = 0x10000000;
constexpr int kEnumDontEnum = 0x8000000;

class Lockable {
public:
    Lockable() = default;
    Lockable(const Lockable&) {}
    Lockable& operator=(const Lockable&) { return *this; }
    ~Lockable() { delete mLock; }
    Lock* getLock() const { return mLock; }

protected:
    Lock* mLock = nullptr;
};

class LiveBase : public Refcountable, public Lockable {
public:
    LiveBase() = default;
    ~LiveBase() override;

    virtual void* getAs(int code);
    virtual const void* getAs(int code) const;
    virtual void invalidate();
    virtual void revalidate();
    virtual int getErrorText(String& text, int code, int id, bool indexText) const;
    virtual int getErrorText(String& text, int code, const String* detail) const;

    bool isValid() const { return mValid; }
    static int getNextID();
    int getPropertyText(String& text, int id, bool indexText) const;
    int setError(int code, int id, Error* error, bool indexText) const;

protected:
    void* mPropertyManager = nullptr;  // the class's property manager, when it publishes one
    bool mValid = true;
};

// Flags of a dynamic property; the low four bits are its InfoType.
enum LivePropFlags : uint32_t {
    kLivePropTypeMask = 0xF,
    kLivePropListReadOnly = 0x10,
    kLivePropDontEnum = 0x20,
    kLivePropPermanent = 0x40,
    kLivePropUnset = 0x200000,
    kLivePropRouted = 0x400000,
};

class LiveProperty : public Root {
public:
    LiveProperty(const String& name, int id, uint32_t flags) : mName(name), mID(id), mFlags(flags) {}
    ~LiveProperty() override;
    // 46 for a read-only property that was already written.
    virtual int put(const Variant& value);

    LiveProperty* mNext = nullptr;
    String mName;
    int32_t mID;
    uint32_t mFlags;
    int32_t mIndex = 0;
    Variant mValue;
};

struct LiveObjectData : public Root {
    ~LiveObjectData() override;

    LiveObject* mAutostore = nullptr;
    int32_t mAutostoreID = 0;
    LiveProperty* mProperties = nullptr;
    int32_t mPropertyCounter = 0;
    Variant* mValue = nullptr;
    Root* mHostData = nullptr;
    int32_t mObjectID = 0;
};

class LiveObject : public LiveBase, public Broadcaster, public Listener {
public:
    enum Flags : uint32_t { kLiveDynamic = 0x1, kLiveHasOperators = 0x800000 };

    LiveObject(const char* className, bool dynamic);
    LiveObject(const String& className, bool dynamic);
    ~LiveObject() override;
    LiveObject(const LiveObject&) = delete;
    LiveObject& operator=(const LiveObject&) = delete;

    void* getAs(int code) override;
    const void* getAs(int code) const override;
    void invalidate() override;
    void revalidate() override;

    virtual LiveProperty* createProperty(const String& name, int id, unsigned flags);
    virtual const String& getClassName() const;
    virtual bool operator==(const LiveObject& other) const;
    virtual void setData(Root* data);
    virtual Root* getData() const;
    virtual int getIDForName(const String& name, int& id, InfoType& type, int flags) const;
    virtual int createIDForName(const String& name, int& id, int flags);
    virtual int defineIDForName(const String& name, int id, int flags);
    virtual int getNameForID(int id, String& name, int flags) const;
    virtual void deleteDynamicProperties(bool all);
    virtual bool hasOperators() const;
    virtual int deleteID(int id);
    virtual int enumerate(SimpleArray& ids, int flags) const;
    virtual int getType(int id) const;
    virtual int get(int id, Variant& value, Error* error) const;
    virtual int put(int id, const Variant& value, Error* error);
    virtual int call(int id, const Array& args, Variant& result, Error* error);
    virtual int apply(LiveObject& self, int id, const Array& args, Variant& result, Error* error) const;
    virtual void valueOf(Variant& value) const;
    virtual void toString(String& text) const;
    bool notify(Message& message) override;

    int getObjectID() const;
    void setObjectID(int id);
    int get(const String& name, Variant& value, Error* error) const;
    int put(const String& name, const Variant& value, int createFlags, Error* error);
    LiveProperty* findProperty(int id) const;

protected:
    LiveObjectData* mRecord = nullptr;
    uint32_t mFlags = 0;
    mutable String mClassName;

private:
    LiveProperty* findByName(const String& name, bool caseless) const;
    void moveToFront(LiveProperty* property) const;
};

class LiveCollection : public LiveObject {
public:
    LiveCollection(const char* className, int lengthID, bool readOnly);

    void* getAs(int code) override;
    const void* getAs(int code) const override;
    const String& getClassName() const override;

    virtual int getLength(unsigned& length) const = 0;
    virtual int putLength(unsigned length) = 0;
    virtual int getByIndex(unsigned index, Variant& value, Error* error) const = 0;
    virtual int putByIndex(unsigned index, const Variant& value, Error* error) = 0;
    virtual int deleteByIndex(unsigned index);

    int getLengthID() const { return mLengthID; }
    bool isReadOnly() const { return mReadOnly; }

protected:
    int32_t mLengthID;
    bool mReadOnly;
};

class LiveArray : public LiveCollection {
public:
    LiveArray(const char* className, int lengthID, bool readOnly);
    LiveArray(const Array& initial, const char* className, int lengthID, bool readOnly);

    void* getAs(int code) override;
    const void* getAs(int code) const override;
    void toString(String& text) const override;
    int getLength(unsigned& length) const override;
    int putLength(unsigned length) override;
    int getByIndex(unsigned index, Variant& value, Error* error) const override;
    int putByIndex(unsigned index, const Variant& value, Error* error) override;

    Array mItems;
};

}  // namespace QzCore

// Reads one value from the front of text into out, skips one following comma and leaves the
// rest in text; 0, or 8 on a syntax error.
int QzLiveObjectParseValue(QzCore::String& text, QzCore::Variant& out, int flags);
void QzLiveObjectSetup(bool start);
void QzDictionarySetup(bool start);
