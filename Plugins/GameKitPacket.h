#pragma once
// A script message carried between the devices of a match: the object and
// method the sending script named and the message's text. On the wire a
// peer packet is a 4-byte big-endian type (1: a script message, the only
// type) followed by the packet's archive, in this strict form:
//
//   u32 length, the class name "GameKitPacket"
//   three times, in this order ("gameObject", "methodName", "parameter"):
//     u32 length, the key; u32 length, the value
//
// Lengths are big-endian. Each value is valid UTF-8 without NUL bytes, of at
// most 16 KiB; nothing may follow the last value. Data of any other shape
// is not a packet. Peers run this same system, so the class name and the
// keys are part of the format.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct GameKitPacket
{
    std::string gameObject;
    std::string methodName;
    std::string parameter;
};

const uint32_t kGameKitScriptMessagePacket = 1;
// The longest text of a packet, in bytes.
const size_t kGameKitPacketTextLimit = 16 * 1024;

// Whether a text may travel in a packet.
bool IsGameKitPacketText(const std::string& text);
// The archive of a packet whose texts pass IsGameKitPacketText.
std::vector<uint8_t> ArchiveGameKitPacket(const GameKitPacket& packet);
// False (and outReason) when the bytes are not exactly one archive.
bool UnarchiveGameKitPacket(const uint8_t* bytes, size_t length, GameKitPacket& outPacket, std::string& outReason);
// New bytes: the type's four bytes, most significant first, then data.
std::vector<uint8_t> PrefixPacketData(const std::vector<uint8_t>& data, uint32_t type);
