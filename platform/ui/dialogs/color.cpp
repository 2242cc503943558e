#include "platform/ui/dialogs/color.h"

#include <cstdio>

#include "platform/ui/events/headless.h"

namespace platform::ui {

namespace {
Text hex(const RGB16& c)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04X %04X %04X", c.red, c.green, c.blue);
    return fromUtf8(buffer);
}
}  // namespace

Status chooseColor(const ColorRequest& request, RGB16& result, bool& chosen)
{
    chosen = false;
    Headless& headless = Headless::get();
    Shown shown(DialogKind::Color, request.prompt);
    shown.fields["start"] = hex(request.start);
    headless.record(shown);
    auto answer = headless.take(DialogKind::Color, {request.prompt});
    if (!answer) {
        headless.unanswered(DialogKind::Color, request.prompt);
        return kNoError;
    }
    if (answer->action != Answer::Action::Choose || answer->rgb < 0)
        return kNoError;
    auto wide = [](int c) { return uint16_t((c & 0xFF) * 257); };
    result = {wide(answer->rgb >> 16), wide(answer->rgb >> 8), wide(answer->rgb)};
    chosen = true;
    return kNoError;
}

}  // namespace platform::ui
