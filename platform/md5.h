#pragma once
// The MD5 digest of RFC 1321, shared by the installer and the upload agent.
#include <array>
#include <cstdint>

namespace velmor {

using md5_digest = std::array<unsigned char, 16>;

class md5_t {
public:
    md5_t() { reset(); }
    void reset();
    void update(void const* data, unsigned long length);
    // Pads, finishes and resets, so the context can digest a new message.
    md5_digest final();

private:
    void transform(unsigned char const block[64]);

    uint32_t mState[4];
    uint32_t mCount[2];  // bits digested, low word first
    unsigned char mBuffer[64];
};

md5_digest md5(void const* data, unsigned long length);

}  // namespace velmor
