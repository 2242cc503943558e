#pragma once
// The hand-over point between the install worker and the user interface: the worker queues a
// question and blocks; the page peeks at the front question (named by the hex MD5 of its JSON
// text) and posts the answer back, which wakes the worker.
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <string>

class UIProviderInterface;

class UIThreadOperationManager {
public:
    class UIOperation {
    public:
        virtual ~UIOperation() = default;
        virtual void Perform(UIProviderInterface* provider) = 0;
        virtual bool ContentsAsJSON(std::string& json) = 0;
        virtual bool SetUserResponseOption(unsigned long option) = 0;
    };

    explicit UIThreadOperationManager(UIProviderInterface* provider);
    ~UIThreadOperationManager();
    UIThreadOperationManager(const UIThreadOperationManager&) = delete;
    UIThreadOperationManager& operator=(const UIThreadOperationManager&) = delete;

    // Worker: true when the question was answered, false when it was withdrawn.
    bool CallFromUIThreadContext(UIOperation* question);
    // False only when the front question cannot produce its JSON text.
    bool PeekThreadMessage(bool& pending, std::string& identifier, std::string& json);
    // True when the front question carried that identifier and took the answer.
    bool PopThreadMessage(std::string const& identifier, unsigned long answer);
    void AbortCallFromUIThreadContext(UIOperation* question);

    UIProviderInterface* Provider() const { return mProvider; }

private:
    struct UIOperationElem {
        UIOperation* question = nullptr;
        std::condition_variable answered;
        std::condition_variable acknowledged;
        bool result = false;
        bool woken = false;         // answered or withdrawn
        bool acknowledgedFlag = false;
    };

    void Withdraw(std::unique_lock<std::mutex>& lock, std::shared_ptr<UIOperationElem> const& elem);

    UIProviderInterface* mProvider;
    std::list<std::shared_ptr<UIOperationElem>> mPending;
    std::mutex mMutex;
};
