#pragma once
// What a terrain's load steps make by copying or packing other stored
// objects, taken from the load's one allowance (LoadAllowance.h): the
// detail atlas and the detail prototypes' mesh geometry in bytes, the tree
// prototypes' material copies in objects. Each copy is made once for every
// terrain and prototype that names the object, so a file of many small
// terrains, or of many prototypes, naming one large mesh or one renderer of
// many materials would multiply it. A null load (a terrain made or changed
// by a script, a test's read) takes nothing.

#include <cstddef>

class LoadAllowance;
class Object;

// False, and the first refusal of the load logged with context, when the
// load has not count bytes (objects) left.
bool TakeTerrainCopyBytes(LoadAllowance* load, size_t count, const Object* context);
bool TakeTerrainCopies(LoadAllowance* load, size_t count, const Object* context);
