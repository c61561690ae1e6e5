#include "Tools/StoredFieldMutator/StoredFieldReadBack.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/SerializedFile.h"

namespace
{

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A reference's identifiers are read as the object they name: the tool
// reads one object with no file loaded, so every reference reads as none.
bool IsReferenceIdentifier(const StoredField& field)
{
    return EndsWith(field.path, "m_FileID") || EndsWith(field.path, "m_PathID");
}

// The fields whose read brings a stored value into a stated range without a
// word, by design: what they read back is the stored value clamped. Any other
// silent clamp is a finding.
struct ClampedOnRead
{
    const char* className;
    const char* path;
    int64_t low, high;
};
const ClampedOnRead kClampedOnRead[] = {
    {"PhysicsManager", "m_SolverIterationCount", 1, 100},
};

int64_t SignedValue(const std::vector<uint8_t>& bytes)
{
    int64_t value = 0;
    std::memcpy(&value, bytes.data(), std::min<size_t>(bytes.size(), 8));
    const size_t bits = bytes.size() * 8;
    if (bits < 64 && (value >> (bits - 1)) & 1)
        value -= int64_t(1) << bits;
    return value;
}

bool ClampedAsStated(const StoredField& field, const std::vector<uint8_t>& stored, const std::vector<uint8_t>& readBack)
{
    if (field.kind != StoredKind::SignedInt || stored.empty() || stored.size() != readBack.size())
        return false;
    for (const ClampedOnRead& clamp : kClampedOnRead)
        if (field.className == clamp.className && field.path == clamp.path)
            return SignedValue(readBack) == std::clamp(SignedValue(stored), clamp.low, clamp.high);
    return false;
}

} // namespace

std::optional<std::vector<uint8_t>> ReadBackField(const std::string& path, const StoredField& field,
                                                  const StoredObject& object, bool storedLayout)
{
    SerializedFile file;
    if (IsReferenceIdentifier(field) || !OpenStoredFile(file, path))
        return std::nullopt;
    Object* read = nullptr;
    file.ReadObject(field.objectID, 0, CreateNormal, false, &read);
    if (read == nullptr)
        return std::nullopt;
    std::vector<UInt8> written;
    {
        MemoryCacher cache(written, 0);
        // The reader's own option, so a class writes what it reads from a file.
        BinaryWriteTransfer transfer(kReadWriteFromSerializedFile);
        transfer.GetCacheWriter().InitWrite(cache);
        read->TransferWrite(transfer);
        transfer.GetCacheWriter().CompleteWriting();
    }
    DestroySingleObject(read);
    const uint64_t at = field.position - object.byteStart;
    if ((storedLayout && written.size() != object.byteSize) || at + uint64_t(field.byteSize) > written.size())
        return std::nullopt;
    return std::vector<uint8_t>(written.begin() + long(at), written.begin() + long(at) + field.byteSize);
}

bool SameStoredValue(const StoredField& field, const std::vector<uint8_t>& stored, const std::vector<uint8_t>& readBack)
{
    if (ClampedAsStated(field, stored, readBack))
        return true;
    if (!field.boolean)
        return stored == readBack;
    const auto isTrue = [](const std::vector<uint8_t>& bytes) {
        return std::any_of(bytes.begin(), bytes.end(), [](uint8_t byte) { return byte != 0; });
    };
    return stored.size() == readBack.size() && isTrue(stored) == isTrue(readBack);
}
