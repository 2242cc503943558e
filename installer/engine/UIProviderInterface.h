#pragma once
// The user-interface driver as the worker side sees it: it shows or queues a prompt.

class UserInterfaceMessagePrompt;

class UIProviderInterface {
public:
    virtual ~UIProviderInterface() = default;
    virtual void operator()(UserInterfaceMessagePrompt* prompt) = 0;
};
