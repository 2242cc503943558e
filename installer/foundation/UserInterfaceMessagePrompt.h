#pragma once
// A question or notice the worker hands to the user interface, published as JSON for the page;
// the user's answer is kept in its base.
#include <string>
#include <vector>

#include "installer/engine/UIThreadOperationManager.h"

class UIProviderInterface;

class TRELLUIRequest : public UIThreadOperationManager::UIOperation {
public:
    enum UserResponseOption : unsigned long { kNoResponse = 0, kYes = 1, kNo = 2, kQuit = 4, kOk = 8, kTryAgain = 16 };
    // Passed to the page unchanged: 0 with yes and no asks a question, 2 without buttons tells.
    enum UserResponseIndicator : int { kQuestionIndicator = 0, kNoticeIndicator = 2 };

    ~TRELLUIRequest() override = default;
    bool SetUserResponseOption(unsigned long option) override;
    UserResponseOption GetUserResponseOption() const { return mResponse; }

private:
    UserResponseOption mResponse = kNoResponse;
};

class UserInterfaceMessagePrompt : public TRELLUIRequest {
public:
    UserInterfaceMessagePrompt(unsigned long statusCode, unsigned long buttons, UserResponseIndicator indicator);
    UserInterfaceMessagePrompt(unsigned long statusCode, unsigned long buttons, UserResponseIndicator indicator,
                               std::string const& argument);
    UserInterfaceMessagePrompt(unsigned long statusCode, unsigned long buttons, UserResponseIndicator indicator,
                               std::string const& argument1, std::string const& argument2);
    UserInterfaceMessagePrompt(unsigned long statusCode, unsigned long buttons, UserResponseIndicator indicator,
                               std::string const& argument1, std::string const& argument2,
                               std::string const& argument3);
    UserInterfaceMessagePrompt(unsigned long statusCode, unsigned long buttons, UserResponseIndicator indicator,
                               std::vector<std::string> const& arguments);

    void Perform(UIProviderInterface* provider) override;
    bool ContentsAsJSON(std::string& json) override;

    unsigned long StatusCode() const { return mStatusCode; }
    unsigned long Buttons() const { return mButtons; }
    UserResponseIndicator Indicator() const { return mIndicator; }
    std::vector<std::string> const& Arguments() const { return mArguments; }

private:
    unsigned long mStatusCode;
    unsigned long mButtons;
    UserResponseIndicator mIndicator;
    std::vector<std::string> mArguments;
};
