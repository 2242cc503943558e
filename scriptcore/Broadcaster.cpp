#include "scriptcore/Broadcaster.h"

#include <algorithm>
#include <vector>

#include "scriptcore/HashTable.h"
#include "scriptcore/Lock.h"

namespace QzCore {

namespace {

constexpr int kGlobalLockBroadcasters = 2;

bool isDeleteCode(int code)
{
    return (uint32_t(code) >> 8) == 0x44454Cu;
}

struct DataLock {
    explicit DataLock(Lock* lock) : mLock(lock)
    {
        if (mLock)
            mLock->acquire();
    }
    ~DataLock()
    {
        if (mLock)
            mLock->release();
    }
    DataLock(const DataLock&) = delete;
    DataLock& operator=(const DataLock&) = delete;
    Lock* mLock;
};

}  // namespace

struct BroadcasterData : public Root {
    ~BroadcasterData() override
    {
        mLists.destroyAll();
        delete mLock;
    }

    TSimpleArray<Listener> mAll;
    TSparseArray<TSimpleArray<Listener>> mLists;
    int32_t mDeleteCount = 0;
    Lock* mLock = nullptr;

    void removeEverywhere(Listener& l)
    {
        SimpleArray keys;
        mLists.getKeys(keys);
        for (int i = 0; i < keys.count(); ++i) {
            const auto code = int32_t(keys[i]);
            TSimpleArray<Listener>* list = mLists.find(code);
            bool found = false;
            while (list->indexOf(&l) >= 0) {
                list->remove(&l);
                found = true;
            }
            if (found && isDeleteCode(code))
                --mDeleteCount;
            if (list->count() == 0) {
                mLists.remove(code);
                detail::disposeElement(list);
            }
        }
        while (mAll.indexOf(&l) >= 0)
            mAll.remove(&l);
    }
};

Message::~Message() = default;

Variant* Message::getData() const
{
    return nullptr;
}

DataMessage::DataMessage(int id) : Message(id) {}
DataMessage::DataMessage(int id, bool value) : Message(id), mData(value) {}
DataMessage::DataMessage(int id, int value) : Message(id), mData(value) {}
DataMessage::DataMessage(int id, double value) : Message(id), mData(value) {}
DataMessage::DataMessage(int id, const char* text) : Message(id), mData(text) {}
DataMessage::DataMessage(int id, const char16_t* text) : Message(id), mData(text) {}
DataMessage::DataMessage(int id, const String& text) : Message(id), mData(text) {}
DataMessage::DataMessage(int id, const Variant& value) : Message(id), mData(value) {}
DataMessage::DataMessage(int id, LiveObject* object) : Message(id), mData(object, 0) {}

Variant* DataMessage::getData() const
{
    return &mData;
}

Listener::~Listener() = default;

Broadcaster::~Broadcaster()
{
    if (!mData)
        return;
    if (mData->mDeleteCount >= 1 || mData->mAll.count() > 0) {
        broadcast(kDelete);
        broadcast(kDeleted);
    }
    delete mData;
    mData = nullptr;
}

void Broadcaster::addListener(Listener& listener, int code)
{
    {
        CoreCritical guard(kGlobalLockBroadcasters);
        if (!mData) {
            auto* data = new BroadcasterData;
            if (Globals::get()->mLocks)
                data->mLock = new Lock;
            mData = data;
        }
    }
    DataLock lock(mData->mLock);
    TSimpleArray<Listener>* list;
    if (code == kAll) {
        mData->removeEverywhere(listener);
        list = &mData->mAll;
    } else {
        list = mData->mLists.find(code);
        if (!list) {
            list = new (Heap::operator new(sizeof(TSimpleArray<Listener>))) TSimpleArray<Listener>;
            mData->mLists.set(code, list);
        }
    }
    if (list->indexOf(&listener) < 0) {
        list->append(&listener);
        if (isDeleteCode(code))
            ++mData->mDeleteCount;
    }
}

void Broadcaster::removeListener(Listener& listener, int code)
{
    if (!mData)
        return;
    DataLock lock(mData->mLock);
    if (code == kAll) {
        mData->removeEverywhere(listener);
        return;
    }
    TSimpleArray<Listener>* list = mData->mLists.find(code);
    if (list && list->indexOf(&listener) >= 0) {
        list->remove(&listener);
        if (isDeleteCode(code))
            --mData->mDeleteCount;
    }
}

bool Broadcaster::isListening(int code) const
{
    if (!mData)
        return false;
    DataLock lock(mData->mLock);
    if (mData->mAll.count() > 0)
        return true;
    const TSimpleArray<Listener>* list = mData->mLists.find(code);
    return list && list->count() > 0;
}

bool Broadcaster::broadcast(int code) const
{
    Message message(code);
    return broadcast(message);
}

bool Broadcaster::broadcast(Message& message) const
{
    if (!mData)
        return false;
    BroadcasterData* data = mData;
    DataLock lock(data->mLock);
    const Broadcaster* previous = message.mSender;
    message.mSender = this;
    bool handled = false;
    try {
        std::vector<Listener*> notified;
        int i = 0;
        for (;;) {
            // The list is looked up again each time: a listener may change registrations.
            TSimpleArray<Listener>* list = data->mLists.find(message.mID);
            if (!list)
                list = &data->mAll;
            if (i >= list->count())
                break;
            Listener* l = list->get(i);
            const int before = list->count();
            if (std::find(notified.begin(), notified.end(), l) == notified.end()) {
                notified.push_back(l);
                if (l->notify(message)) {
                    handled = true;
                    break;
                }
                TSimpleArray<Listener>* after = data->mLists.find(message.mID);
                if (!after)
                    after = &data->mAll;
                if (after == list && after->count() < before)
                    continue;
            }
            ++i;
        }
    } catch (...) {
        handled = false;
    }
    message.mSender = previous;
    return handled;
}

}  // namespace QzCore
