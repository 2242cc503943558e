#pragma once
// The script core's face of an engine object: what a Variant holding one may read and call.
#include <cstdint>

#include "scriptcore/Heap.h"
#include "scriptcore/String.h"

namespace QzScript {
class Engine;
}

namespace QzCore {

class Array;
class Error;
class LiveObject;
class Variant;
template <typename T>
class THashTable;

class StubObject : public Root {
public:
    // A reference count that reaches this stays there: the object lives as long as its engine.
    static constexpr uint32_t kPermanentCount = 0x100000;
    static constexpr uint32_t kFrozenBits = 0xFFF00000;
    static constexpr uint32_t kScriptRefMask = 0x3FFFFFFF;
    static constexpr uint32_t kScriptRefLimit = 0x40000000;

    StubObject() = default;
    ~StubObject() override = default;

    // Runs when the reference count has dropped to zero.
    virtual void finalize() = 0;
    virtual LiveObject* getLiveObject() const = 0;
    virtual void getClassName(String& name) const { name = "Object"; }
    virtual void setData(Root* data) = 0;
    virtual void setID(int id) = 0;
    // The object's primitive value, its text first when text is set; false when it has none.
    virtual bool getDefaultValue(Variant& value, bool text) = 0;
    virtual QzScript::Engine* getJorvexEngine() const = 0;
    virtual bool getArray(Array& out) const = 0;
    virtual int getObjectProperties(THashTable<Variant>& table, int flags, Error* error) const = 0;
    virtual int setObjectProperties(const THashTable<Variant>& table, Error* error) = 0;
    virtual bool isValid() const = 0;

    int32_t mID = 0;
    Root* mData = nullptr;
    uint32_t mRefCount = 1;
    uint32_t mScriptRefCount = 0;
};

}  // namespace QzCore
