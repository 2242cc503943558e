#pragma once
// Publish and subscribe: broadcasters deliver messages named by four-character codes to the
// listeners registered for that code or for all codes.
#include <cstdint>

#include "scriptcore/Heap.h"
#include "scriptcore/String.h"
#include "scriptcore/Variant.h"

namespace QzCore {

class Broadcaster;
class LiveObject;

class Message : public Root {
public:
    explicit Message(int id) : mID(id) {}
    ~Message() override;
    virtual Variant* getData() const;

    const Broadcaster* mSender = nullptr;
    int32_t mID;
};

class DataMessage : public Message {
public:
    explicit DataMessage(int id);
    DataMessage(int id, bool value);
    DataMessage(int id, int value);
    DataMessage(int id, double value);
    DataMessage(int id, const char* text);
    DataMessage(int id, const char16_t* text);
    DataMessage(int id, const String& text);
    DataMessage(int id, const Variant& value);
    DataMessage(int id, LiveObject* object);
    Variant* getData() const override;

    mutable Variant mData;
};

class Listener {
public:
    virtual ~Listener();
    // True: handled, no further listener sees the message.
    virtual bool notify(Message& message) = 0;
};

struct BroadcasterData;

class Broadcaster {
public:
    static constexpr int32_t kAll = 0x414C4C21;        // 'ALL!'
    static constexpr int32_t kDelete = 0x44454C45;     // 'DELE'
    static constexpr int32_t kDeleted = 0x44454C21;    // 'DEL!'

    Broadcaster() = default;
    Broadcaster(const Broadcaster&) = delete;
    Broadcaster& operator=(const Broadcaster&) = delete;
    ~Broadcaster();

    void addListener(Listener& listener, int code);
    void removeListener(Listener& listener, int code);
    bool isListening(int code) const;
    bool broadcast(Message& message) const;
    bool broadcast(int code) const;

private:
    BroadcasterData* mData = nullptr;
};

}  // namespace QzCore
