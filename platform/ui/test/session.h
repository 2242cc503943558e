#pragma once
// One test's user-interface session: an empty desktop, the clock at 0, answers queued by the test,
// and fail-fast on any dialog left without an answer. Answers left over fail the test.
#include "platform/ui/events/headless.h"

namespace platform::ui::test {

class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Session& answer(Answer answer);
    const std::vector<Shown>& shown() const { return Headless::get().shown(); }
    // The last record of a dialog of that kind; fails the test when there is none.
    const Shown& last(DialogKind kind) const;
};

}  // namespace platform::ui::test
