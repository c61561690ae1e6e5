/*
 * Keeps the scene's list of lightmap texture pairs and, beside it, a table of their texture IDs,
 * so that a lookup by index need not resolve object references. The list is the serialized state;
 * the table is derived from it and is rebuilt after loading, replacing or appending. An additive
 * merge first sends the loaded objects the offset for their indices, then appends the loaded list
 * to the current one.
 */
#include "Runtime/Graphics/LightmapSettings.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

LightmapSettings* GetLightmapSettingsPtr()
{
    // Can be null, so callers have to check the result, as MergeAdditiveLightmaps does.
    return dynamic_pptr_cast<LightmapSettings>(GetManagerPtrFromContext(ManagerContext::kLightmapSettings));
}

template <class TransferFunction>
void LightmapData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Lightmap, "m_Lightmap");
    transfer.Transfer(m_IndirectLightmap, "m_IndirectLightmap");
}

LightmapSettings::LightmapSettings(BaseAllocator* allocator, ObjectCreationMode mode)
    : LevelGameManager(allocator, mode), m_LightmapsMode(1), m_UseDualLightmapsInForward(false)
{
}

template <class TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    transfer.Transfer(m_LightmapsMode, "m_LightmapsMode");
    transfer.Transfer(m_UseDualLightmapsInForward, "m_UseDualLightmapsInForward");
    transfer.Align();
}

IMPLEMENT_OBJECT_SERIALIZE(LightmapSettings)

void LightmapSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The texture IDs are not transferred, so they have to be derived again from the references
    // just loaded.
    RebuildTextureIDs();
}

void LightmapSettings::RebuildTextureIDs()
{
    // Starting from default entries keeps the table as long as m_Lightmaps and clears old IDs; a
    // reference that resolves to null leaves its default ID in place, so later indices don't move.
    m_TextureIDs.assign(m_Lightmaps.size(), LightmapTextureIDs());
    for (size_t i = 0; i < m_Lightmaps.size(); ++i)
    {
        if (Texture2D* lightmap = m_Lightmaps[i].m_Lightmap.Resolve())
            m_TextureIDs[i].lightmap = lightmap->GetTextureID();
        if (Texture2D* indirect = m_Lightmaps[i].m_IndirectLightmap.Resolve())
            m_TextureIDs[i].indirect = indirect->GetTextureID();
    }
}

LightmapTextureIDs LightmapSettings::GetLightmapTextures(int index) const
{
    // Out-of-range indices get default IDs: with two entries, 0 and 1 are looked up, while -1 and
    // 2 are not.
    if (index < 0 || index >= static_cast<int>(m_TextureIDs.size()))
        return LightmapTextureIDs();
    return m_TextureIDs[index];
}

void LightmapSettings::SetLightmaps(const std::vector<LightmapData>& entries)
{
    m_Lightmaps = entries;
    RebuildTextureIDs();
}

// At or past the limit already, nothing is copied (and the message says 0)
// rather than a negative count.
void LightmapSettings::AppendLightmaps(const std::vector<LightmapData>& entries)
{
    // entries must not be m_Lightmaps itself, because the resize below can reallocate the storage
    // being copied from.
    const int present = static_cast<int>(m_Lightmaps.size());
    const int given = static_cast<int>(entries.size());
    int copied = given;
    if (present + given > kMaxLightmaps)
    {
        copied = std::max(0, kMaxLightmaps - present);
        ErrorString(FormatString("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. "
                                 "Appending only %i lightmaps. Objects that use lightmaps past that limit won't "
                                 "get proper lightmaps.",
                                 given, kMaxLightmaps, copied));
    }
    m_Lightmaps.resize(present + given);
    std::copy(entries.begin(), entries.begin() + copied, m_Lightmaps.begin() + present);
    RebuildTextureIDs();
}

void MergeAdditiveLightmaps(Object& loadedSettings, const int* loadedObjects, int count)
{
    LightmapSettings* current = GetLightmapSettingsPtr();
    LightmapSettings* loaded = dynamic_pptr_cast<LightmapSettings>(&loadedSettings);
    if (current == nullptr || loaded == nullptr || current == loaded)
        return;
    // The loaded renderers' indices count from the first appended entry.
    const int offset = static_cast<int>(current->GetLightmaps().size());
    // The offset is the list's length before the append: with 3 entries present the message
    // carries 3, and the loaded entry 0 lands in slot 3. Reading it after AppendLightmaps would
    // count the new entries too.
    for (int i = 0; i < count; ++i)
    {
        Object* object = Object::IDToPointer(loadedObjects[i]);
        // IDs that resolve to no object are passed over, and the loaded settings object gets no
        // message.
        if (object == nullptr || object == loaded)
            continue;
        MessageData data(offset, kMessageDataInt);
        SendMessageToObject(*object, kShiftLightmapIndex, data);
    }
    current->AppendLightmaps(loaded->GetLightmaps());
}
