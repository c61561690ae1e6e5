#pragma once
// WindZone: a behaviour describing wind (a mode, a radius, a main strength,
// turbulence and pulses). While enabled on an active game object it is on
// the one global wind-zone list. Nothing here reads the list or the values;
// built with its stored form, left out of the class registry.

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Utilities/LinkedList.h"

constexpr int ClassID_WindZone = 182;

class WindZone : public Behaviour
{
    DECLARE_OBJECT_CLASS(WindZone, Behaviour)
    DECLARE_OBJECT_SERIALIZE()

public:
    WindZone(BaseAllocator* allocator, ObjectCreationMode mode);

    void AddToManager() override;
    void RemoveFromManager() override;

    int GetMode() const { return m_Mode; }
    float GetRadius() const { return m_Radius; }
    float GetWindMain() const { return m_WindMain; }
    float GetWindTurbulence() const { return m_WindTurbulence; }
    float GetWindPulseMagnitude() const { return m_WindPulseMagnitude; }
    float GetWindPulseFrequency() const { return m_WindPulseFrequency; }

protected:
    ~WindZone() override;

private:
    int m_Mode;
    float m_Radius;
    float m_WindMain;
    float m_WindTurbulence;
    float m_WindPulseMagnitude;
    float m_WindPulseFrequency;
    ListNode<WindZone> m_Node;
};

// The zones enabled on active game objects, in the order they came.
List<WindZone>& GetWindZoneList();
