#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "platform/testing/temp_root.h"
#include "uploadagent/Uploader.h"
#include "uploadagent/tests/test_server.h"

namespace {

class TestUploader : public Uploader {
public:
    void Close() override {}
    bool Send(const std::string&, const std::string&) override { return false; }
    void finish() { mDone = true; }
};

TEST(UploaderReply, GrowsSoTheTerminatorAlwaysFits) {
    TestUploader u;
    std::string block(16384, 'x');
    u.AppendResponse(block.data(), uint32_t(block.size()));
    EXPECT_EQ(u.ResponseCapacity(), 32768u);
    EXPECT_EQ(u.GetResponse(), nullptr);  // not done yet
    u.finish();
    ASSERT_NE(u.GetResponse(), nullptr);
    EXPECT_EQ(std::string(u.GetResponse()), block);
    EXPECT_TRUE(u.Reset());
    EXPECT_EQ(u.ResponseCapacity(), 0u);
    EXPECT_EQ(u.GetResponse(), nullptr);
}

TEST(UploaderReply, SeveralReadsAreAppendedInOrder) {
    TestUploader u;
    u.AppendResponse("Act", 3);
    EXPECT_EQ(u.ResponseCapacity(), 16384u);
    u.AppendResponse("ive", 3);
    std::string big(40000, 'y');
    u.AppendResponse(big.data(), uint32_t(big.size()));
    u.finish();
    EXPECT_EQ(u.ResponseCapacity(), 65536u);
    EXPECT_EQ(std::string(u.GetResponse()), "Active" + big);
}

TEST(RequestBody, EmptyFileAndPathWithoutSlash) {
    velmor::testing::TempDir dir;
    ferrytest::writeFile(dir.file("empty.log"), "");
    RequestBody body;
    ASSERT_TRUE(BuildRequestBody(dir.file("empty.log"), body));
    EXPECT_GE(body.boundary.size(), 16u);
    EXPECT_EQ(body.bytes(), "--" + body.boundary +
                              "\r\nContent-Disposition: form-data; name=\"logfile\"; filename=\"empty.log\"\r\n"
                              "Content-Type: application/octet-stream\r\n\r\n\r\n\r\n--" +
                              body.boundary + "--");
    std::string cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    ASSERT_TRUE(BuildRequestBody("empty.log", body));
    std::filesystem::current_path(cwd);
    EXPECT_NE(body.bytes().find("filename=\"empty.log\""), std::string::npos);
    std::string why;
    EXPECT_FALSE(BuildRequestBody(dir.file("missing.log"), body, &why));
    EXPECT_EQ(why, "No such file or directory");
}

TEST(RequestBody, OnlyRegularFilesAreRead) {
    // A pipe would block the open and a device would never end: both are refused at once.
    velmor::testing::TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("pipe_1.log").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", dir.file("zero_1.log").c_str()), 0);
    ASSERT_EQ(::mkdir(dir.file("dir_1.log").c_str(), 0700), 0);
    struct Case {
        const char* name;
        const char* why;
    } cases[] = {{"pipe_1.log", "Not a regular file"}, {"zero_1.log", "Not a regular file"},
                 {"dir_1.log", "Is a directory"}};
    for (const Case& c : cases) {
        RequestBody body;
        std::string why;
        EXPECT_FALSE(BuildRequestBody(dir.file(c.name), body, &why)) << c.name;
        EXPECT_EQ(why, c.why) << c.name;
        std::unique_ptr<Uploader> u(CreateUploader());
        EXPECT_FALSE(u->Send(dir.file(c.name), "http://127.0.0.1:9/"));
        EXPECT_EQ(u->LastFailure(), Uploader::Failure::File) << c.name;
    }
}

TEST(RequestURL, UnescapesAndEscapesAgain) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"http://h/a%20b", "http://h/a%20b"},
                 {"http://h/a b", "http://h/a%20b"},
                 {"http://h/\xc3\xa9t\xc3\xa9", "http://h/%C3%A9t%C3%A9"},
                 {"http://h/p?x=1&y=%2525", "http://h/p?x=1&y=%2525"},
                 {"http://h/100%", "http://h/100%25"},
                 {"", ""}};
    for (const Case& c : cases) EXPECT_EQ(MakeRequestURL(c.in), c.out) << c.in;
}

TEST(UploaderSend, MissingFileSendsNothingAndUnusableEndpointFails) {
    velmor::testing::TempDir dir;
    std::filesystem::create_directories(dir.file("server"));
    ferrytest::RecordServer server(dir.file("server"));
    std::unique_ptr<Uploader> u(CreateUploader());
    EXPECT_FALSE(u->Send(dir.file("missing.log"), server.url()));
    EXPECT_TRUE(u->IsDone());
    EXPECT_FALSE(u->IsBusy());
    EXPECT_EQ(u->GetResponse(), nullptr);
    EXPECT_EQ(u->LastFailure(), Uploader::Failure::File);
    ferrytest::writeFile(dir.file("a.log"), "x");
    EXPECT_FALSE(u->Send(dir.file("a.log"), ""));
    EXPECT_EQ(u->LastFailure(), Uploader::Failure::Endpoint);
    // Only HTTP and HTTPS: a file URL reads nothing and sends nothing.
    EXPECT_TRUE(u->Send(dir.file("a.log"), "file://" + dir.file("a.log")));
    EXPECT_EQ(u->LastFailure(), Uploader::Failure::Transfer);
    EXPECT_EQ(u->GetResponse(), nullptr);
    EXPECT_EQ(server.requestCount(), 0);
}

TEST(UploaderSend, CollectsALargeReplyAndIgnoresTheStatus) {
    velmor::testing::TempDir dir;
    std::filesystem::create_directories(dir.file("server"));
    ferrytest::RecordServer server(dir.file("server"));
    std::string reply = "Active " + std::string(100000, 'z');
    server.setReply(reply);
    ferrytest::writeFile(dir.file("a.log"), "payload");
    std::unique_ptr<Uploader> u(CreateUploader());
    ASSERT_TRUE(u->Send(dir.file("a.log"), server.url()));
    ASSERT_NE(u->GetResponse(), nullptr);
    EXPECT_TRUE(std::string(u->GetResponse()) == reply);
    // Sending again on the same uploader starts from an empty reply.
    server.setReply("Delete");
    ASSERT_TRUE(u->Send(dir.file("a.log"), server.url()));
    EXPECT_STREQ(u->GetResponse(), "Delete");
    EXPECT_EQ(server.requestCount(), 2);
}

}  // namespace
