/*
 * Builds and parses the handshake's frames and supplies the digest, comparison, random and
 * log-escaping helpers that go with them. Encoding and decoding both take a frame's length from
 * one function and walk the same layout: version, kind, a digest except in an accept, then the
 * time. An answer is a digest of the peer's nonce keyed with the password, so the password itself
 * is not put in a frame. Comparing two secrets reuses that same path with a throwaway nonce.
 */
#include "Platform/NetKit/Handshake.h"

#include <sodium.h>

#include <cstdio>

namespace netkit
{

namespace
{

// Gives 2 + 32 + 8 = 42 bytes for a challenge or response and 10 for an accept. Zero means an
// unknown kind, which decoding relies on because its kind is a raw byte from the remote.
size_t FrameSize(HandshakeKind kind)
{
    switch (kind)
    {
    case kHandshakeChallenge:
    case kHandshakeResponse: return 2 + kHandshakeDigestSize + 8;
    case kHandshakeAccept: return 2 + 8;
    }
    return 0;
}

} // namespace

void StoreTimeBE(uint64_t time, uint8_t* out)
{
    // Fills from the last byte back, lowest bits first: 0x0102 leaves 1 in out[6], 2 in out[7] and
    // zeros before them.
    for (int i = 7; i >= 0; --i, time >>= 8)
        out[i] = uint8_t(time & 0xFF);
}

uint64_t LoadTimeBE(const uint8_t* in)
{
    uint64_t time = 0;
    for (int i = 0; i < 8; ++i)
        time = (time << 8) | in[i];
    return time;
}

std::vector<uint8_t> EncodeHandshake(const HandshakeFrame& frame)
{
    // The kind must be one of the enum's three, since the writes below count on the size it gives.
    std::vector<uint8_t> bytes(FrameSize(frame.kind));
    bytes[0] = kHandshakeVersion;
    bytes[1] = frame.kind;
    size_t at = 2;
    if (frame.kind != kHandshakeAccept)
    {
        std::copy(frame.digest.begin(), frame.digest.end(), bytes.begin() + at);
        at += kHandshakeDigestSize;
    }
    StoreTimeBE(frame.time, bytes.data() + at);
    return bytes;
}

bool DecodeHandshake(const uint8_t* data, size_t size, HandshakeFrame& out, std::string& outError)
{
    if (size < 2)
    {
        outError = "truncated handshake frame";
        return false;
    }
    if (data[0] != kHandshakeVersion)
    {
        outError = "handshake frame of unknown version " + std::to_string(data[0]);
        return false;
    }
    const HandshakeKind kind = HandshakeKind(data[1]);
    const size_t expected = FrameSize(kind);
    if (expected == 0)
    {
        outError = "handshake frame of unknown kind " + std::to_string(data[1]);
        return false;
    }
    // Longer frames are refused as well as shorter ones; past this point the reads need no further
    // bounds checks.
    if (size != expected)
    {
        outError = "handshake frame of " + std::to_string(size) + " bytes, expected " + std::to_string(expected);
        return false;
    }
    // Written only once every check has passed, so a refused frame leaves out untouched. An accept
    // leaves its digest as it was.
    out.kind = kind;
    size_t at = 2;
    if (kind != kHandshakeAccept)
    {
        std::copy(data + at, data + at + kHandshakeDigestSize, out.digest.begin());
        at += kHandshakeDigestSize;
    }
    out.time = LoadTimeBE(data + at);
    return true;
}

std::array<uint8_t, kHandshakeDigestSize> HandshakeAnswer(const std::string& password,
                                                          const std::array<uint8_t, kHandshakeDigestSize>& nonce)
{
    static_assert(kHandshakeDigestSize == crypto_auth_hmacsha256_BYTES, "the answer is one HMAC-SHA-256");
    std::array<uint8_t, kHandshakeDigestSize> answer;
    crypto_auth_hmacsha256_state state;
    // The multi-part calls take a key of any length, where libsodium's one-shot call wants exactly
    // 32 bytes.
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(password.data()), password.size());
    crypto_auth_hmacsha256_update(&state, nonce.data(), nonce.size());
    crypto_auth_hmacsha256_final(&state, answer.data());
    // The state derives from the password; a plain memset here could be optimised away.
    sodium_memzero(&state, sizeof(state));
    return answer;
}

bool HandshakeAnswerMatches(const std::array<uint8_t, kHandshakeDigestSize>& answer,
                            const std::array<uint8_t, kHandshakeDigestSize>& expected)
{
    return crypto_verify_32(answer.data(), expected.data()) == 0;
}

void RandomNonce(std::array<uint8_t, kHandshakeDigestSize>& out)
{
    RandomBytes(out.data(), out.size());
}

void RandomBytes(uint8_t* out, size_t size)
{
    randombytes_buf(out, size);
}

bool SecretsMatch(const std::string& given, const std::string& expected)
{
    // Each secret keys an HMAC of one fresh nonce: the digests have one
    // length whatever the secrets' lengths, and are compared in constant time.
    std::array<uint8_t, kHandshakeDigestSize> nonce;
    RandomNonce(nonce);
    return HandshakeAnswerMatches(HandshakeAnswer(given, nonce), HandshakeAnswer(expected, nonce));
}

std::string EscapeRemoteText(const uint8_t* data, size_t size, size_t maxBytes)
{
    std::string text;
    const size_t shown = size < maxBytes ? size : maxBytes;
    for (size_t i = 0; i < shown; ++i)
    {
        const uint8_t c = data[i];
        // The backslash is escaped too, as \x5C, so remote text spelling out \x41 can't pass for
        // an escaped byte.
        if (c >= 0x20 && c < 0x7F && c != '\\')
        {
            text += char(c);
        }
        else
        {
            // Backslash, x, two hex digits and the terminator.
            char escaped[5];
            std::snprintf(escaped, sizeof(escaped), "\\x%02X", c);
            text += escaped;
        }
    }
    // The limit counts input bytes, so 32 of them can give 128 characters before these dots.
    if (shown < size)
        text += "...";
    return text;
}

} // namespace netkit
