#include "platform/ui/test/session.h"

#include <gtest/gtest.h>

namespace platform::ui::test {

Session::Session()
{
    Desktop::get().reset();
    clock::reset();
    Headless::get().reset();
    Headless::get().failFast = true;
}

Session::~Session()
{
    Headless& headless = Headless::get();
    for (auto& answer : headless.pending())
        ADD_FAILURE() << "answer for a " << kindName(answer.kind) << " left over";
    for (auto& failure : headless.failures())
        ADD_FAILURE() << failure;
    headless.reset();
    headless.failFast = false;
    Desktop::get().reset();
    clock::reset();
}

Session& Session::answer(Answer answer)
{
    Headless::get().answer(std::move(answer));
    return *this;
}

const Shown& Session::last(DialogKind kind) const
{
    auto& shown = Headless::get().shown();
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
        if (it->kind == kind)
            return *it;
    static const Shown none(kind);
    ADD_FAILURE() << "no " << kindName(kind) << " was shown";
    return none;
}

}  // namespace platform::ui::test
