#pragma once
// What a load makes of a stored field. The object holding it is read from
// its file with the engine's reader (the one the player's load runs) and
// written back out with the engine's writer; the field's bytes in what was
// written are the value the load kept. A value that a play takes without a
// word must read back as it was stored: a reader that changes it silently
// (a clamp that logs nothing, a narrowing, a field read into another's
// place) hands the game a value nobody stored.
//
// Only the reading of the stream is judged: what a class does with a value
// once woken (a clamp that logs) is the play's to say.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Tools/StoredFieldMutator/StoredFields.h"

// The field's bytes as the object read back from the file at path, or
// nothing when it does not read, and for a reference's identifiers, which
// a read turns into the object they name. With storedLayout, nothing too
// when the object is not written back at its stored size (a class whose
// stream is not its written form: pixels read from a resource image, a
// script's fields the runtime reads); without, the field is taken where it
// was stored whatever follows it (a count changed moves what follows it,
// not what comes before).
std::optional<std::vector<uint8_t>> ReadBackField(const std::string& path, const StoredField& field,
                                                  const StoredObject& object, bool storedLayout);

// Whether two stored forms of the field are the same value: a bool is read
// as true from any byte but zero and written back as one. A field whose read
// keeps it in a stated range on purpose (the physics manager's solver
// iteration count, 1 to 100) reads back as the stored value brought into
// that range.
bool SameStoredValue(const StoredField& field, const std::vector<uint8_t>& stored,
                     const std::vector<uint8_t>& readBack);
