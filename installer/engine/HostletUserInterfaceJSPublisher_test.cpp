#include "installer/engine/HostletUserInterfaceJSPublisher.h"

#include <gtest/gtest.h>

#include <fstream>

#include "installer/foundation/ExecUtils.h"
#include "platform/testing/temp_root.h"

namespace {

int xmllint(const std::string& text) {
    velmor::testing::TempDir dir;
    std::ofstream(dir.file("page.xhtml")) << text;
    std::vector<unsigned char> output;
    bool ioError = false;
    return ExecUtils::RunExecutable({"/usr/bin/xmllint", "--noout", "--nonet", dir.file("page.xhtml")}, nullptr, 0,
                                    &output, ioError, false);
}

TEST(HostletUserInterfaceJSPublisher, PagesAreOneLineXhtmlFramesets) {
    const std::string& page = HostletUserInterfaceJSPublisher::kErrorFramePage;
    EXPECT_EQ(page.find('\n'), std::string::npos);
    EXPECT_EQ(page.rfind("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Frameset//EN\" ", 0), 0u);
    EXPECT_NE(page.find("<title>Session Payload Errors</title>"), std::string::npos);
    EXPECT_NE(page.find("src=\"payloads.html\" name=\"payloadList\""), std::string::npos);
    EXPECT_EQ(xmllint(page), 0);

    const std::string& alert = HostletUserInterfaceJSPublisher::kModalAlertTemplate;
    EXPECT_NE(alert.find("<title>User Dialog</title>"), std::string::npos);
    size_t placeholder = alert.find("%1%");
    ASSERT_NE(placeholder, std::string::npos);
    std::string filled = alert.substr(0, placeholder) + "<frame src=\"a.html\" /></frameset>" +
                         alert.substr(placeholder + 3);
    EXPECT_EQ(xmllint(filled), 0);
}

}  // namespace
