/*
 * Charges terrain copies, in bytes or objects, to a load's allowance, and grants them at once when
 * there is no load. Both kinds share one refusal log, so a load reports once whichever runs out
 * first.
 */
#include "Runtime/Terrain/TerrainCopies.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/LoadAllowance.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>

namespace
{

// Returns false in every case, so it can end the callers' chains as their answer.
bool Refuse(LoadAllowance& load, const Object* context)
{
    if (!load.IsFirstCopyRefusal())
        return false;
    char message[300];
    std::snprintf(message, sizeof(message),
                  "Terrains of one load may copy %zu bytes of detail atlas, meshes and tree materials and %zu objects "
                  "of tree materials; the detail atlas, detail meshes and trees past it are left out.",
                  kLoadCopyByteAllowance, kLoadObjectAllowance);
    ErrorStringObject(message, context);
    return false;
}

} // namespace

bool TakeTerrainCopyBytes(LoadAllowance* load, size_t count, const Object* context)
{
    return load == nullptr || load->TakeCopyBytes(count) || Refuse(*load, context);
}

bool TakeTerrainCopies(LoadAllowance* load, size_t count, const Object* context)
{
    return load == nullptr || load->Take(count) || Refuse(*load, context);
}
