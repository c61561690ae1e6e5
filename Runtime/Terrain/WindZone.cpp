/*
 * Stores the wind settings and keeps each zone on a global list through a node inside the zone
 * itself. AddToManager and RemoveFromManager link and unlink that node.
 */
#include "Runtime/Terrain/WindZone.h"

#include "Runtime/BaseClasses/ObjectSerialize.h"

WindZone::WindZone(BaseAllocator* allocator, ObjectCreationMode mode)
    : Behaviour(allocator, mode), m_Mode(0), m_Radius(20.0f), m_WindMain(1.0f), m_WindTurbulence(1.0f),
      m_WindPulseMagnitude(0.5f), m_WindPulseFrequency(0.01f), m_Node(this)
{
}

WindZone::~WindZone()
{
    // The list points into the zone, so a zone must be unlinked before its memory goes.
    m_Node.RemoveFromList();
}

template <class TransferFunction>
void WindZone::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Mode);
    TRANSFER(m_Radius);
    TRANSFER(m_WindMain);
    TRANSFER(m_WindTurbulence);
    TRANSFER(m_WindPulseMagnitude);
    TRANSFER(m_WindPulseFrequency);
}

IMPLEMENT_OBJECT_SERIALIZE(WindZone)

List<WindZone>& GetWindZoneList()
{
    // Nothing to release: the list head owns no zones.
    static List<WindZone> s_WindZones;
    return s_WindZones;
}

void WindZone::AddToManager()
{
    // Unlinking first keeps a repeated call from listing the zone twice; it moves to the end
    // instead.
    m_Node.RemoveFromList();
    GetWindZoneList().push_back(m_Node);
}

void WindZone::RemoveFromManager()
{
    m_Node.RemoveFromList();
}
