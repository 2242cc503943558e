#include "uploadagent/Uploader.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

const char* const kUploadUserAgent =
    "Mozilla/5.0 (Macintosh; U; PPC Mac OS X; en-us) AppleWebKit/125.5.5 (KHTML, like Gecko) Safari/125";

Uploader::~Uploader() { std::free(mReply); }

bool Uploader::Reset() {
    if (mBusy) Close();
    std::free(mReply);
    mReply = nullptr;
    mLength = mCapacity = 0;
    mDone = mBusy = false;
    return true;
}

const char* Uploader::GetResponse() const { return mDone && mLength > 0 ? mReply : nullptr; }

void Uploader::AppendResponse(const void* bytes, uint32_t n) {
    if (mCapacity - mLength < uint64_t(n) + 1) {
        uint64_t capacity = mCapacity == 0 ? 16384 : mCapacity;
        while (capacity < uint64_t(mLength) + n + 1) capacity *= 2;
        if (capacity > UINT32_MAX) throw std::bad_alloc();
        char* grown = static_cast<char*>(std::malloc(size_t(capacity)));
        if (grown == nullptr) throw std::bad_alloc();
        if (mLength) std::memcpy(grown, mReply, mLength);
        std::free(mReply);
        mReply = grown;
        mCapacity = uint32_t(capacity);
    }
    std::memcpy(mReply + mLength, bytes, n);
    mLength += n;
    mReply[mLength] = '\0';
}

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Characters that may stand in a URL as they are (RFC 3986 unreserved and reserved).
bool allowedInURL(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::strchr("-._~:/?#[]@!$&'()*+,;=", c) != nullptr && c != '\0';
}

// Reads the whole file behind `head` into one block, leaving room for `tailSize` more bytes.
bool readFile(const std::string& path, const std::string& head, size_t tailSize, RequestBody& body,
              std::string* errorText) {
    // Not blocking on the open: a pipe in the log folder must not hang the agent.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errorText) *errorText = std::strerror(errno);
        return false;
    }
    struct stat st{};
    bool statFailed = ::fstat(fd, &st) != 0;
    if (statFailed || !S_ISREG(st.st_mode)) {
        // Only regular files: a pipe or a device has no end to read up to.
        if (errorText)
            *errorText = statFailed ? std::strerror(errno)
                         : S_ISDIR(st.st_mode) ? "Is a directory"
                                               : "Not a regular file";
        ::close(fd);
        return false;
    }
    size_t capacity = head.size() + size_t(st.st_size) + tailSize + 1;
    char* block = static_cast<char*>(std::malloc(capacity));
    if (block == nullptr) {
        if (errorText) *errorText = "out of memory";
        ::close(fd);
        return false;
    }
    std::memcpy(block, head.data(), head.size());
    size_t used = head.size();
    for (;;) {
        if (capacity - used <= tailSize) {  // the file grew while it was read
            char* grown = static_cast<char*>(std::realloc(block, capacity * 2));
            if (grown == nullptr) {
                std::free(block);
                if (errorText) *errorText = "out of memory";
                ::close(fd);
                return false;
            }
            block = grown;
            capacity *= 2;
        }
        ssize_t n = ::read(fd, block + used, capacity - used - tailSize);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errorText) *errorText = std::strerror(errno);
            std::free(block);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        used += size_t(n);
    }
    ::close(fd);
    body.data.reset(block);
    body.size = used;
    return true;
}

// Bytes of the reply as they arrive. No exception may cross libcurl: a reply that no longer
// fits in memory (or in the 32-bit reply length) ends the transfer, and what arrived is the reply.
size_t OnStreamEvent(char* data, size_t size, size_t count, void* context) {
    auto* uploader = static_cast<Uploader*>(context);
    size_t n = size * count;
    try {
        // Delivered in chunks of at most 16384 bytes, as the reply is read.
        for (size_t done = 0; done < n; done += 16384) {
            size_t chunk = n - done < 16384 ? n - done : 16384;
            uploader->AppendResponse(data + done, uint32_t(chunk));
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return n;
}

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~CurlGlobal() { curl_global_cleanup(); }
};

}  // namespace

std::string MakeRequestURL(const std::string& text) {
    if (text.empty()) return std::string();
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            plain += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            plain += text[i];
        }
    }
    static const char hex[] = "0123456789ABCDEF";
    std::string escaped;
    for (unsigned char c : plain) {
        if (allowedInURL(c)) {
            escaped += char(c);
        } else {
            escaped += '%';
            escaped += hex[c >> 4];
            escaped += hex[c & 15];
        }
    }
    return escaped;
}

bool BuildRequestBody(const std::string& path, RequestBody& body, std::string* errorText) {
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::srand(unsigned(std::time(nullptr)));
    std::string boundary;
    while (boundary.size() <= 15) boundary += std::to_string(std::rand());
    std::string head = "--" + boundary + "\r\n" + "Content-Disposition: form-data; name=\"logfile\"; filename=\"" +
                       name + "\"\r\n" + "Content-Type: application/octet-stream\r\n\r\n";
    std::string tail = "\r\n\r\n--" + boundary + "--";
    if (!readFile(path, head, tail.size(), body, errorText)) return false;
    std::memcpy(body.data.get() + body.size, tail.data(), tail.size());
    body.size += tail.size();
    body.boundary = boundary;
    return true;
}

Uploader_Curl::Uploader_Curl() {
    static CurlGlobal global;
}

Uploader_Curl::~Uploader_Curl() { Close(); }

void Uploader_Curl::Close() {
    if (mCurl != nullptr) {
        curl_easy_cleanup(static_cast<CURL*>(mCurl));
        mCurl = nullptr;
    }
    if (mHeaders != nullptr) {
        curl_slist_free_all(static_cast<curl_slist*>(mHeaders));
        mHeaders = nullptr;
    }
}

bool Uploader_Curl::Send(const std::string& path, const std::string& endpoint) {
    // Every transfer starts from an empty reply, also after an earlier one has ended.
    if (mBusy || mDone) Reset();
    mBusy = true;
    mDone = false;
    mError.clear();
    mFailure = Failure::None;
    auto fail = [this](Failure failure, const std::string& why) {
        mFailure = failure;
        mError = why;
        Close();
        mBusy = false;
        mDone = true;
        return false;
    };
    std::string url = MakeRequestURL(endpoint);
    if (url.empty()) return fail(Failure::Endpoint, "no usable endpoint");
    RequestBody body;
    std::string readError;
    if (!BuildRequestBody(path, body, &readError)) return fail(Failure::File, "cannot read " + path + ": " + readError);
    CURL* curl = curl_easy_init();
    if (curl == nullptr) return fail(Failure::Request, "cannot create the request");
    mCurl = curl;
    curl_slist* headers = nullptr;
    // Exactly the request's own headers: curl's default Accept and Expect are removed.
    for (const std::string& h :
         {std::string("User-Agent: ") + kUploadUserAgent, "Content-Length: " + std::to_string(body.size),
          "Content-Type: multipart/form-data; boundary=" + body.boundary, std::string("Accept:"),
          std::string("Expect:")}) {
        curl_slist* next = curl_slist_append(headers, h.c_str());
        if (next == nullptr) {
            curl_slist_free_all(headers);
            return fail(Failure::Request, "cannot create the request");
        }
        headers = next;
    }
    mHeaders = headers;
    char errorBuffer[CURL_ERROR_SIZE] = "";
    bool ok = curl_easy_setopt(curl, CURLOPT_URL, url.c_str()) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_POST, 1L) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data.get()) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size)) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnStreamEvent) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_WRITEDATA, static_cast<Uploader*>(this)) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer) == CURLE_OK;
    if (const char* ca = std::getenv("CURL_CA_BUNDLE"); ok && ca != nullptr && *ca != '\0')
        ok = curl_easy_setopt(curl, CURLOPT_CAINFO, ca) == CURLE_OK;
    if (!ok) return fail(Failure::Request, "cannot create the request");
    CURLcode rc = curl_easy_perform(curl);
    if (rc != CURLE_OK) {
        mFailure = Failure::Transfer;
        mError = errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc);
    }
    Close();
    mBusy = false;
    mDone = true;
    return true;
}

Uploader* CreateUploader() { return new Uploader_Curl(); }
