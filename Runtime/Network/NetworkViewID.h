#pragma once
// The identity of a network view: a scene identifier (stored with a level,
// qualified by the level prefix it was loaded under) or an allocated one
// (handed out at run time in batches). On the wire it takes a compact form
// of 16 or 32 bits:
//
//   scene, id < 1024, prefix < 16        0 0    prefix(4)  id(10)
//   scene, id < 16384, prefix < 32768    1 0 0  prefix(15) id(14)
//   allocated, id < 16384                0 1    id(14)
//   allocated, id < 2^29                 1 0 1  id(29)
//
// with "1 1 type" reserved for a 64-bit form that carries nothing yet.
// Fields go as the kit writes raw bits of a little-endian value: the whole
// low bytes first, each most significant bit first, then the remaining low
// bits of the next byte.

#include "Runtime/Serialize/SerializeUtility.h"

#include <cstdint>
#include <string>

namespace netkit
{
class BitStream;
}

struct NetworkViewID
{
    DECLARE_SERIALIZE(NetworkViewID)

    enum Type : uint32_t
    {
        kAllocated = 0,
        kScene = 1,
    };
    static const uint32_t kMaxAllocatedID = (1u << 29) - 1;

    uint32_t levelPrefix = 0;
    uint32_t id = 0;
    uint32_t type = kAllocated;

    static NetworkViewID Scene(uint32_t id, uint32_t levelPrefix)
    {
        NetworkViewID viewID;
        viewID.id = id;
        viewID.levelPrefix = levelPrefix;
        viewID.type = kScene;
        return viewID;
    }
    static NetworkViewID Allocated(uint32_t id)
    {
        NetworkViewID viewID;
        viewID.id = id;
        return viewID;
    }

    bool operator==(const NetworkViewID& o) const { return levelPrefix == o.levelPrefix && id == o.id && type == o.type; }
    bool operator!=(const NetworkViewID& o) const { return !(*this == o); }
    bool operator<(const NetworkViewID& o) const
    {
        if (type != o.type)
            return type < o.type;
        if (levelPrefix != o.levelPrefix)
            return levelPrefix < o.levelPrefix;
        return id < o.id;
    }
    bool IsZero() const { return *this == NetworkViewID(); }
    bool IsScene() const { return type == kScene; }

    // True when the compact form can hold this identifier.
    bool IsWritable() const;
    // Appends the compact form; an identifier outside its ranges writes
    // nothing and returns false (the caller then drops its message, since
    // the reader would take the following fields out of step).
    bool Write(netkit::BitStream& stream) const;
    // Reads the compact form; false, with the zero identifier, when fewer
    // than 16 bits (or too few for a longer form) remain.
    bool Read(netkit::BitStream& stream);
    // "SceneID: %u Level Prefix: %u" or "AllocatedID: %d".
    std::string ToString() const;
};
