#pragma once
// Sends one file to the collection endpoint as a multipart form POST and collects the reply.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <string>

class Uploader {
public:
    Uploader() = default;
    Uploader(const Uploader&) = delete;
    Uploader& operator=(const Uploader&) = delete;
    virtual void Close() = 0;
    virtual ~Uploader();
    // Returns when the transfer has ended; false when it could not be started.
    virtual bool Send(const std::string& path, const std::string& endpoint) = 0;
    virtual bool Reset();

    // The reply text when the last transfer is done and bytes arrived; nullptr otherwise.
    const char* GetResponse() const;
    uint32_t ResponseLength() const { return mLength; }
    uint32_t ResponseCapacity() const { return mCapacity; }
    bool IsDone() const { return mDone; }
    bool IsBusy() const { return mBusy; }

    // Appends received bytes, keeping them NUL-terminated.
    void AppendResponse(const void* bytes, uint32_t n);

    // Why the last transfer failed to start or ended early.
    enum class Failure { None, Endpoint, File, Request, Transfer };
    Failure LastFailure() const { return mFailure; }
    const std::string& LastError() const { return mError; }

protected:
    Failure mFailure = Failure::None;
    std::string mError;
    char* mReply = nullptr;
    uint32_t mLength = 0;
    uint32_t mCapacity = 0;
    bool mDone = false;
    bool mBusy = false;
};

// The request body and its boundary for one file: one block of the file's size plus a few
// hundred bytes.
struct RequestBody {
    struct Free {
        void operator()(char* p) const { std::free(p); }
    };
    std::unique_ptr<char, Free> data;
    size_t size = 0;
    std::string boundary;
    std::string_view bytes() const { return std::string_view(data.get(), size); }
};
// False when the file cannot be read (errorText then says why).
bool BuildRequestBody(const std::string& path, RequestBody& body, std::string* errorText = nullptr);
// The endpoint text unescaped and escaped again; empty when it is unusable.
std::string MakeRequestURL(const std::string& text);

extern const char* const kUploadUserAgent;

// The libcurl transfer. Proxies come from the usual environment variables; certificates are
// verified (CURL_CA_BUNDLE names a different trust store).
class Uploader_Curl : public Uploader {
public:
    Uploader_Curl();
    ~Uploader_Curl() override;
    void Close() override;
    bool Send(const std::string& path, const std::string& endpoint) override;

private:
    void* mCurl = nullptr;
    void* mHeaders = nullptr;
};

Uploader* CreateUploader();
