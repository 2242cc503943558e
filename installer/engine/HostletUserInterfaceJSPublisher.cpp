#include "installer/engine/HostletUserInterfaceJSPublisher.h"

namespace {
const char kHead[] =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Frameset//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-frameset.dtd\"> "
    "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />";
}

const std::string HostletUserInterfaceJSPublisher::kErrorFramePage =
    std::string(kHead) +
    "<title>Session Payload Errors</title></head>"
    "<frameset cols=\"200,*\" border=\"2px\">"
    "<frame src=\"payloads.html\" name=\"payloadList\" scrolling=\"auto\" id=\"payloadList\" title=\"PayloadList\" />"
    "<frame src=\"about:blank\" name=\"errors\" id=\"errors\" title=\"Errors\" />"
    "<noframes><body></body></noframes></frameset></html>";

const std::string HostletUserInterfaceJSPublisher::kModalAlertTemplate =
    std::string(kHead) + "<title>User Dialog</title></head><frameset cols=\"200,*\" border=\"2px\">%1%</html>";
