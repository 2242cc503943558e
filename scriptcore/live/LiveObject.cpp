#include "scriptcore/live/LiveObject.h"

#include <algorithm>
#include <vector>

#include "scriptcore/Error.h"
#include "scriptcore/StringFormat.h"

namespace QzCore {

namespace {

int32_t gNextID = 0x1F800000;

constexpr int32_t kConstructorID = 0x1FF10000;
constexpr int32_t kFirstOperatorID = 0x1FF10100;
constexpr int32_t kLastOperatorID = 0x1FF10118;

const char* const kOperatorNames[] = {"~",  "!",  "+",  "-",          "*",  "/",  "%",   "+",   "-",
                                      "<<", ">>", ">>>", "<",         "<=", ">",  ">=",  "in",  "instanceof",
                                      "==", "!=", "===", "!==",       "&",  "|",  "^"};

bool isOperatorID(int id)
{
    return id >= kFirstOperatorID && id <= kLastOperatorID;
}

bool sameName(const String& a, const String& b, bool caseless)
{
    return caseless ? a.ucmp(b) == 0 : a == b;
}

}  // namespace

// ---- LiveBase --------------------------------------------------------------------------------

LiveBase::~LiveBase() = default;

void* LiveBase::getAs(int)
{
    return nullptr;
}

const void* LiveBase::getAs(int) const
{
    return nullptr;
}

void LiveBase::invalidate()
{
    mValid = false;
}

void LiveBase::revalidate()
{
    mValid = true;
}

int LiveBase::getNextID()
{
    return gNextID++;
}

int LiveBase::getPropertyText(String& text, int id, bool indexText) const
{
    text.clear();
    const auto* object = static_cast<const LiveObject*>(getAs(kLiveObjectTag));
    if (indexText) {
        StringFormat::print(text, "[%lu]", unsigned(id));
        return 0;
    }
    if (id == kConstructorID) {
        text = object ? object->getClassName() : String("LiveObject");
        text += "()";
        return 0;
    }
    if (isOperatorID(id)) {
        text = "operator \"";
        text += kOperatorNames[id - kFirstOperatorID];
        text += "\"()";
        return 0;
    }
    if (!object)
        return 0;
    if (object->getNameForID(id, text, int(0xE0010000u)) == 0)
        return 0;
    const String& className = object->getClassName();
    if (id >= -9999 && id <= 9999)
        StringFormat::print(text, "{LiveObject(\"%ls\").property(%ld)}", className.units(), id);
    else
        StringFormat::print(text, "{LiveObject(\"%ls\").property(0x%08lx)}", className.units(), id);
    return 0;
}

int LiveBase::setError(int code, int id, Error* error, bool indexText) const
{
    if (code != 0 && error && error->isEmpty()) {
        String text;
        getPropertyText(text, id, indexText);
        error->push(code, text, nullptr, true);
    }
    return code;
}

int LiveBase::getErrorText(String& text, int code, int id, bool indexText) const
{
    String property;
    getPropertyText(property, id, indexText);
    getErrorText(text, code, &property);
    return 0;
}

int LiveBase::getErrorText(String& text, int code, const String* detail) const
{
    text.clear();
    QzGetErrorMsg(code, text);
    text.replaceAll(String("%1"), detail ? *detail : String());
    text.strip();
    return 0;
}

// ---- properties ------------------------------------------------------------------------------

LiveProperty::~LiveProperty() = default;

int LiveProperty::put(const Variant& value)
{
    if ((mFlags & kLivePropTypeMask) == kInfoReadOnly && !(mFlags & kLivePropUnset))
        return 46;
    mValue = value;
    mFlags &= ~uint32_t(kLivePropUnset);
    return 0;
}

LiveObjectData::~LiveObjectData()
{
    delete mValue;
}

// ---- LiveObject ------------------------------------------------------------------------------

LiveObject::LiveObject(const char* className, bool dynamic) : LiveObject(String(className ? className : ""), dynamic) {}

LiveObject::LiveObject(const String& className, bool dynamic) : mClassName(className)
{
    try {
        mRecord = new LiveObjectData;
    } catch (const std::bad_alloc&) {
        mValid = false;
        return;
    }
    if (dynamic)
        mFlags |= kLiveDynamic;
}

LiveObject::~LiveObject()
{
    if (mRecord) {
        setData(nullptr);
        if (mRecord->mAutostore)
            mRecord->mAutostore->removeListener(*this, kDeleted);
        deleteDynamicProperties(true);
        delete mRecord;
        mRecord = nullptr;
    }
}

void* LiveObject::getAs(int code)
{
    return const_cast<void*>(static_cast<const LiveObject*>(this)->getAs(code));
}

const void* LiveObject::getAs(int code) const
{
    if (code == kLiveObjectTag)
        return this;
    if (code == kLiveValueTag) {
        if (!mRecord)
            return nullptr;
        if (!mRecord->mValue)
            mRecord->mValue = new Variant;
        return mRecord->mValue;
    }
    return LiveBase::getAs(code);
}

void LiveObject::invalidate()
{
    if (!mValid)
        return;
    LiveBase::invalidate();
    if (mRecord) {
        InterfacePtr<LiveObject> keep(this);
        broadcast(0x6C6F4977);  // 'loIw'
    }
}

void LiveObject::revalidate()
{
    if (mValid)
        return;
    LiveBase::revalidate();
    if (mRecord) {
        InterfacePtr<LiveObject> keep(this);
        broadcast(0x6C6F5277);  // 'loRw'
    }
}

LiveProperty* LiveObject::createProperty(const String& name, int id, unsigned flags)
{
    if ((flags & kLivePropTypeMask) == 0)
        flags |= kInfoReadWrite;
    return new LiveProperty(name, id, flags);
}

const String& LiveObject::getClassName() const
{
    if (mClassName.isEmpty())
        mClassName = "Object";
    return mClassName;
}

bool LiveObject::operator==(const LiveObject& other) const
{
    if (!mRecord || !mValid || !other.mRecord)
        return false;
    return getClassName() == other.getClassName() && mRecord->mObjectID == other.mRecord->mObjectID &&
           mRecord->mAutostore == other.mRecord->mAutostore && mRecord->mAutostoreID == other.mRecord->mAutostoreID;
}

void LiveObject::setData(Root* data)
{
    if (!mRecord || data == mRecord->mHostData)
        return;
    if (Root* old = mRecord->mHostData) {
        if (auto* counted = dynamic_cast<Refcountable*>(old))
            counted->release();
        else
            delete old;
    }
    mRecord->mHostData = data;
    if (auto* counted = dynamic_cast<Refcountable*>(data))
        QzAtomicInc(&counted->mRefCount);
}

Root* LiveObject::getData() const
{
    return mRecord ? mRecord->mHostData : nullptr;
}

int LiveObject::getObjectID() const
{
    return mRecord ? mRecord->mObjectID : 0;
}

void LiveObject::setObjectID(int id)
{
    if (mRecord)
        mRecord->mObjectID = id;
}

void LiveObject::moveToFront(LiveProperty* property) const
{
    LiveProperty** link = &mRecord->mProperties;
    while (*link && *link != property)
        link = &(*link)->mNext;
    if (*link && link != &mRecord->mProperties) {
        *link = property->mNext;
        property->mNext = mRecord->mProperties;
        mRecord->mProperties = property;
    }
}

LiveProperty* LiveObject::findByName(const String& name, bool caseless) const
{
    for (LiveProperty* p = mRecord->mProperties; p; p = p->mNext) {
        if (sameName(p->mName, name, caseless)) {
            moveToFront(p);
            return p;
        }
    }
    return nullptr;
}

LiveProperty* LiveObject::findProperty(int id) const
{
    if (!mRecord)
        return nullptr;
    for (LiveProperty* p = mRecord->mProperties; p; p = p->mNext) {
        if (p->mID == id) {
            moveToFront(p);
            return p;
        }
    }
    return nullptr;
}

int LiveObject::getIDForName(const String& name, int& id, InfoType& type, int flags) const
{
    type = kInfoUnknown;
    id = 0;
    if (!mRecord || !mValid)
        return 45;
    if (LiveProperty* p = findByName(name, flags & kLangCaseless)) {
        id = p->mID;
        type = InfoType(p->mFlags & kLivePropTypeMask);
        return 0;
    }
    return 2;
}

int LiveObject::createIDForName(const String& name, int& id, int flags)
{
    id = getNextID();
    return defineIDForName(name, id, flags);
}

int LiveObject::defineIDForName(const String& name, int id, int flags)
{
    if (!mRecord || !mValid)
        return 45;
    if (!(mFlags & kLiveDynamic))
        return 55;
    if (findByName(name, flags & kLangCaseless))
        return 40;
    LiveProperty* p = createProperty(name, id, unsigned(flags));
    p->mIndex = mRecord->mPropertyCounter++;
    p->mNext = mRecord->mProperties;
    mRecord->mProperties = p;
    if (isOperatorID(id))
        mFlags |= kLiveHasOperators;
    return 0;
}

int LiveObject::getNameForID(int id, String& name, int) const
{
    if (!mRecord || !mValid) {
        name.clear();
        return 45;
    }
    if (LiveProperty* p = findProperty(id)) {
        name = p->mName;
        return 0;
    }
    name.clear();
    return 2;
}

void LiveObject::deleteDynamicProperties(bool all)
{
    if (!mRecord)
        return;
    LiveProperty** link = &mRecord->mProperties;
    while (*link) {
        LiveProperty* p = *link;
        if (all || !(p->mFlags & kLivePropPermanent)) {
            *link = p->mNext;
            delete p;
        } else {
            link = &p->mNext;
        }
    }
}

bool LiveObject::hasOperators() const
{
    return mFlags & kLiveHasOperators;
}

int LiveObject::deleteID(int id)
{
    if (!mRecord || !mValid)
        return 45;
    for (LiveProperty** link = &mRecord->mProperties; *link; link = &(*link)->mNext) {
        LiveProperty* p = *link;
        if (p->mID == id) {
            if (p->mFlags & kLivePropPermanent)
                return 2;
            *link = p->mNext;
            delete p;
            return 0;
        }
    }
    return 2;
}

int LiveObject::enumerate(SimpleArray& ids, int flags) const
{
    if (!mRecord || !mValid)
        return 45;
    std::vector<const LiveProperty*> selected;
    for (const LiveProperty* p = mRecord->mProperties; p; p = p->mNext) {
        if ((p->mFlags & kLivePropDontEnum) && !(flags & kEnumDontEnum))
            continue;
        const bool listReadOnly = p->mFlags & kLivePropListReadOnly;
        if (((flags & kEnumReadOnly) && listReadOnly) || ((flags & kEnumReadWrite) && !listReadOnly))
            selected.push_back(p);
    }
    std::sort(selected.begin(), selected.end(),
              [](const LiveProperty* a, const LiveProperty* b) { return a->mIndex < b->mIndex; });
    for (const LiveProperty* p : selected)
        if (ids.indexOf(p->mID) < 0)
            ids.append(p->mID);
    return 0;
}

int LiveObject::getType(int id) const
{
    if (!mRecord || !mValid)
        return kInfoUnknown;
    if (LiveProperty* p = findProperty(id))
        return int(p->mFlags & kLivePropTypeMask);
    return kInfoUnknown;
}

int LiveObject::get(int id, Variant& value, Error* error) const
{
    value.doErase();
    if (!mRecord)
        return 45;
    int code = mValid ? 0 : 45;
    if (mValid) {
        if (LiveProperty* p = findProperty(id)) {
            code = canGet(int(p->mFlags & kLivePropTypeMask)) ? (value = p->mValue, 0) : 2;
            return setError(code, id, error, false);
        }
    }
    if (code == 0)
        code = 2;
    return setError(code, id, error, false);
}

int LiveObject::put(int id, const Variant& value, Error* error)
{
    if (!mRecord)
        return 45;
    int code = mValid ? 0 : 45;
    if (mValid) {
        if (LiveProperty* p = findProperty(id)) {
            const bool writable = (p->mFlags & kLivePropUnset) || canPut(int(p->mFlags & kLivePropTypeMask));
            code = writable ? p->put(value) : 2;
            return setError(code, id, error, false);
        }
    }
    if (code == 0)
        code = 2;
    return setError(code, id, error, false);
}

int LiveObject::call(int id, const Array& args, Variant& result, Error* error)
{
    return apply(*this, id, args, result, error);
}

int LiveObject::apply(LiveObject&, int id, const Array&, Variant& result, Error* error) const
{
    result.doErase();
    if (!mRecord)
        return 45;
    // A plain dynamic property is not callable, and no component supplies methods here.
    int code = mValid ? 24 : 45;
    if (mValid && !findProperty(id))
        code = 24;
    return setError(code, id, error, false);
}

void LiveObject::valueOf(Variant& value) const
{
    value.doErase();
    if (mRecord && mRecord->mValue)
        value = *mRecord->mValue;
}

void LiveObject::toString(String& text) const
{
    StringFormat::print(text, "[object %ls]", getClassName().units());
}

bool LiveObject::notify(Message& message)
{
    if (message.mID == kDeleted && mRecord) {
        mRecord->mAutostore = nullptr;
        mRecord->mAutostoreID = 0;
    }
    return false;
}

namespace {
// An unknown name has no property text of its own: the name itself stands for it.
int nameError(const LiveObject& object, int code, int id, bool known, const String& name, Error* error)
{
    if (known || code == 0)
        return object.setError(code, id, error, false);
    if (error && error->isEmpty())
        error->push(code, name, nullptr, true);
    return code;
}
}  // namespace

int LiveObject::get(const String& name, Variant& value, Error* error) const
{
    value.doErase();
    int id;
    InfoType type;
    int code = getIDForName(name, id, type, kLangJavaScript);
    const bool known = code == 0;
    if (code == 0)
        code = canGet(type) ? get(id, value, error) : 55;
    return nameError(*this, code, id, known, name, error);
}

int LiveObject::put(const String& name, const Variant& value, int createFlags, Error* error)
{
    int id;
    InfoType type;
    int code = getIDForName(name, id, type, kLangJavaScript);
    if (code == 2) {
        if (createFlags == -1)
            return nameError(*this, 2, id, false, name, error);
        code = createIDForName(name, id, createFlags);
        type = kInfoReadWrite;
    }
    if (code == 0) {
        if (type == kInfoMethod)
            code = 55;
        else if (canPut(type))
            code = put(id, value, error);
        else
            code = 46;
    }
    return setError(code, id, error, false);
}

// ---- collections -----------------------------------------------------------------------------

LiveCollection::LiveCollection(const char* className, int lengthID, bool readOnly)
    : LiveObject(className, !readOnly), mLengthID(lengthID ? lengthID : getNextID()), mReadOnly(readOnly)
{
}

void* LiveCollection::getAs(int code)
{
    return const_cast<void*>(static_cast<const LiveCollection*>(this)->getAs(code));
}

const void* LiveCollection::getAs(int code) const
{
    if (code == kLiveCollectionTag)
        return this;
    return LiveObject::getAs(code);
}

const String& LiveCollection::getClassName() const
{
    if (mClassName.isEmpty())
        mClassName = "Collection";
    return mClassName;
}

int LiveCollection::deleteByIndex(unsigned)
{
    return 46;
}

LiveArray::LiveArray(const char* className, int lengthID, bool readOnly) : LiveCollection(className, lengthID, readOnly) {}

LiveArray::LiveArray(const Array& initial, const char* className, int lengthID, bool readOnly)
    : LiveCollection(className, lengthID, readOnly), mItems(initial)
{
}

void* LiveArray::getAs(int code)
{
    return const_cast<void*>(static_cast<const LiveArray*>(this)->getAs(code));
}

const void* LiveArray::getAs(int code) const
{
    if (code == kLiveArrayTag)
        return this;
    if (code == kLiveArrayDataTag)
        return &mItems;
    return LiveCollection::getAs(code);
}

void LiveArray::toString(String& text) const
{
    mItems.toString(text);
}

int LiveArray::getLength(unsigned& length) const
{
    length = mItems.length();
    return 0;
}

int LiveArray::putLength(unsigned length)
{
    if (mReadOnly)
        return 46;
    mItems.setLength(length);
    return 0;
}

int LiveArray::getByIndex(unsigned index, Variant& value, Error*) const
{
    value = mItems[index];
    return 0;
}

int LiveArray::putByIndex(unsigned index, const Variant& value, Error* error)
{
    if (mReadOnly)
        return setError(46, int(index), error, true);
    mItems[index] = value;
    return 0;
}

}  // namespace QzCore

void QzLiveObjectSetup(bool) {}

void QzDictionarySetup(bool) {}
