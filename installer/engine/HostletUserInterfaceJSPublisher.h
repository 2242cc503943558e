#pragma once
// The user-interface script interface's page texts. The interface itself joins this class with
// the script-interface layer.
#include <string>

class HostletUserInterfaceJSPublisher {
public:
    // The outer page that shows the errors found in the session's payload descriptions.
    static const std::string kErrorFramePage;
    // A format template whose one argument replaces "%1%".
    static const std::string kModalAlertTemplate;
};
