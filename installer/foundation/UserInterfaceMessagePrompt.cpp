#include "installer/foundation/UserInterfaceMessagePrompt.h"

#include <sstream>

#include "installer/engine/UIProviderInterface.h"
#include "installer/foundation/JSONUtilities.h"

bool TRELLUIRequest::SetUserResponseOption(unsigned long option) {
    mResponse = static_cast<UserResponseOption>(option);
    return true;
}

UserInterfaceMessagePrompt::UserInterfaceMessagePrompt(unsigned long statusCode, unsigned long buttons,
                                                       UserResponseIndicator indicator,
                                                       std::vector<std::string> const& arguments)
    : mStatusCode(statusCode), mButtons(buttons), mIndicator(indicator), mArguments(arguments) {}

UserInterfaceMessagePrompt::UserInterfaceMessagePrompt(unsigned long statusCode, unsigned long buttons,
                                                       UserResponseIndicator indicator)
    : UserInterfaceMessagePrompt(statusCode, buttons, indicator, std::vector<std::string>{}) {}

UserInterfaceMessagePrompt::UserInterfaceMessagePrompt(unsigned long statusCode, unsigned long buttons,
                                                       UserResponseIndicator indicator, std::string const& argument)
    : UserInterfaceMessagePrompt(statusCode, buttons, indicator, std::vector<std::string>{argument}) {}

UserInterfaceMessagePrompt::UserInterfaceMessagePrompt(unsigned long statusCode, unsigned long buttons,
                                                       UserResponseIndicator indicator, std::string const& argument1,
                                                       std::string const& argument2)
    : UserInterfaceMessagePrompt(statusCode, buttons, indicator, std::vector<std::string>{argument1, argument2}) {}

UserInterfaceMessagePrompt::UserInterfaceMessagePrompt(unsigned long statusCode, unsigned long buttons,
                                                       UserResponseIndicator indicator, std::string const& argument1,
                                                       std::string const& argument2, std::string const& argument3)
    : UserInterfaceMessagePrompt(statusCode, buttons, indicator,
                                 std::vector<std::string>{argument1, argument2, argument3}) {}

void UserInterfaceMessagePrompt::Perform(UIProviderInterface* provider) {
    if (provider != nullptr) (*provider)(this);
}

bool UserInterfaceMessagePrompt::ContentsAsJSON(std::string& json) {
    static const struct {
        unsigned long bit;
        char const* name;
    } kButtons[] = {{kYes, "yes"}, {kNo, "no"}, {kQuit, "quit"}, {kOk, "ok"}, {kTryAgain, "tryagain"}};

    JSONUtilities::JSONObject root;
    root.AddProperty("statusCode", mStatusCode);
    JSONUtilities::JSONObjectArray* buttons = root.AddObjectArray("Buttons");
    for (auto const& button : kButtons) {
        if ((mButtons & button.bit) == 0) continue;
        JSONUtilities::JSONObject* object = buttons->AddObject();
        object->AddProperty("name", std::string(button.name));
        object->AddProperty("value", static_cast<int>(button.bit));
    }
    root.AddProperty("userIndicator", mIndicator);
    root.AddArray("arguments", mArguments);
    std::ostringstream out;
    root.Serialize(out);
    json = out.str();
    return true;
}
