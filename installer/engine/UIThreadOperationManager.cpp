#include "installer/engine/UIThreadOperationManager.h"

#include "installer/foundation/VRKUtils.h"

UIThreadOperationManager::UIThreadOperationManager(UIProviderInterface* provider) : mProvider(provider) {}

UIThreadOperationManager::~UIThreadOperationManager() {
    std::unique_lock<std::mutex> lock(mMutex);
    while (!mPending.empty()) {
        auto elem = mPending.front();
        mPending.pop_front();
        Withdraw(lock, elem);
    }
}

bool UIThreadOperationManager::CallFromUIThreadContext(UIOperation* question) {
    auto elem = std::make_shared<UIOperationElem>();
    elem->question = question;
    std::unique_lock<std::mutex> lock(mMutex);
    mPending.push_back(elem);
    elem->answered.wait(lock, [&] { return elem->woken; });
    elem->acknowledgedFlag = true;
    elem->acknowledged.notify_all();
    return elem->result;
}

bool UIThreadOperationManager::PeekThreadMessage(bool& pending, std::string& identifier, std::string& json) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mPending.empty()) {
        pending = false;
        return true;
    }
    pending = true;
    if (!mPending.front()->question->ContentsAsJSON(json)) return false;
    identifier = VRK::HexMD5Digest(json.begin(), json.end());
    return true;
}

bool UIThreadOperationManager::PopThreadMessage(std::string const& identifier, unsigned long answer) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mPending.empty()) return false;
    auto elem = mPending.front();
    std::string json;
    if (!elem->question->ContentsAsJSON(json)) return false;
    if (VRK::HexMD5Digest(json.begin(), json.end()) != identifier) return false;
    mPending.pop_front();
    elem->question->SetUserResponseOption(answer);
    elem->result = true;
    elem->woken = true;
    elem->answered.notify_all();
    return true;
}

void UIThreadOperationManager::AbortCallFromUIThreadContext(UIOperation* question) {
    std::unique_lock<std::mutex> lock(mMutex);
    for (auto it = mPending.begin(); it != mPending.end();) {
        if ((*it)->question != question) {
            ++it;
            continue;
        }
        auto elem = *it;
        it = mPending.erase(it);
        Withdraw(lock, elem);
    }
}

void UIThreadOperationManager::Withdraw(std::unique_lock<std::mutex>& lock,
                                        std::shared_ptr<UIOperationElem> const& elem) {
    elem->woken = true;
    elem->answered.notify_all();
    elem->acknowledged.wait(lock, [&] { return elem->acknowledgedFlag; });
}
