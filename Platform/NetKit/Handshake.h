#pragma once
// The kit's handshake frames (its control channel), versioned and of fixed
// length per kind. Decoding checks the version, the kind and the exact
// length, so nothing is read past the frame.
//
//   challenge (server to client): version, 1, 32-byte nonce, 64-bit server time
//   response  (client to server): version, 2, 32-byte HMAC-SHA-256 of the nonce
//                                 keyed with the password, 64-bit client time
//   accept    (server to client): version, 3, 64-bit server time
// Times are big-endian milliseconds of the sender's kit clock.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace netkit
{

enum HandshakeKind : uint8_t
{
    kHandshakeChallenge = 1,
    kHandshakeResponse = 2,
    kHandshakeAccept = 3,
};

const uint8_t kHandshakeVersion = 1;
const size_t kHandshakeDigestSize = 32;

struct HandshakeFrame
{
    HandshakeKind kind = kHandshakeChallenge;
    // The nonce of a challenge, the HMAC of a response; unused by accept.
    std::array<uint8_t, kHandshakeDigestSize> digest{};
    uint64_t time = 0;
};

std::vector<uint8_t> EncodeHandshake(const HandshakeFrame& frame);
// False, with the reason in outError, for any frame that is not exactly one
// of the kinds above in this version.
bool DecodeHandshake(const uint8_t* data, size_t size, HandshakeFrame& out, std::string& outError);

// HMAC-SHA-256 of the nonce keyed with the password.
std::array<uint8_t, kHandshakeDigestSize> HandshakeAnswer(const std::string& password,
                                                          const std::array<uint8_t, kHandshakeDigestSize>& nonce);
// Constant-time comparison of an answer with the expected one.
bool HandshakeAnswerMatches(const std::array<uint8_t, kHandshakeDigestSize>& answer,
                            const std::array<uint8_t, kHandshakeDigestSize>& expected);
void RandomNonce(std::array<uint8_t, kHandshakeDigestSize>& out);
// Bytes from the system's secure generator.
void RandomBytes(uint8_t* out, size_t size);
// Whether two secrets are equal, in time that depends on neither.
bool SecretsMatch(const std::string& given, const std::string& expected);

// Big-endian 64-bit helpers shared with the timestamp rewrite.
void StoreTimeBE(uint64_t time, uint8_t* out);
uint64_t LoadTimeBE(const uint8_t* in);

// Printable ASCII as it stands, everything else as \xNN, at most maxBytes of
// the input: remote bytes go into log lines only through this.
std::string EscapeRemoteText(const uint8_t* data, size_t size, size_t maxBytes = 32);

} // namespace netkit
