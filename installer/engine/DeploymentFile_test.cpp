#include "installer/engine/DeploymentFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "platform/testing/temp_root.h"

namespace {

TEST(DeploymentFilePayloadData, ReadsCodeAndActionOfEachEntry) {
    velmor::testing::TempDir dir;
    std::ofstream(dir.file("deployment.xml"))
        << "<Deployment><Payloads>"
           "<Payload velmorCode=\"{A}\"><Action>install</Action></Payload>"
           "<Payload velmorCode=\"{B}\"><Action>remove</Action></Payload>"
           "</Payloads></Deployment>";
    XmlObjectDataStore store("Deployment");
    ASSERT_TRUE(store.Load(dir.file("deployment.xml")));
    XmlComplexTypeList<DeploymentFile::PayloadData> payloads("Payloads", "Payload", store.GetRootBackingObject(),
                                                             store.GetRootBackingObject()->GetDocument());
    std::vector<DeploymentFile::PayloadData> entries;
    ASSERT_TRUE(payloads.Get(std::back_inserter(entries)));
    ASSERT_EQ(entries.size(), 2u);
    std::string code, action;
    ASSERT_TRUE(entries[1].VelmorCode().Get(code));
    ASSERT_TRUE(entries[1].Action().Get(action));
    EXPECT_EQ(code, "{B}");
    EXPECT_EQ(action, "remove");
    DeploymentFile::PayloadData copy = entries[0];
    ASSERT_TRUE(copy.VelmorCode().Get(code));
    EXPECT_EQ(code, "{A}");
}

}  // namespace
