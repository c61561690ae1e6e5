#pragma once
// Behaviour: the component that can be switched on and off. Enabled and on
// an active game object, it is in its update managers; otherwise it is not.
// Behaviour calls AddToManager and RemoveFromManager exactly when that
// combined state changes; each subclass puts the list nodes it owns into
// the managers it needs (BehaviourManager.h) and unlinks them in its
// destructor, so a behaviour destroyed while still added leaves nothing behind.

#include "Runtime/BaseClasses/GameObject.h"

class Behaviour : public Component
{
    DECLARE_OBJECT_CLASS(Behaviour, Component)
    DECLARE_OBJECT_SERIALIZE()

public:
    Behaviour(BaseAllocator* allocator, ObjectCreationMode mode);

    // Class callbacks: create and delete the four behaviour managers.
    static void InitializeClass();
    static void CleanupClass();

    // Enters the managers when enabled on an active game object.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Leaves the managers whatever the operation; the enabled flag stays.
    void Deactivate(DeactivateOperation operation) override;

    // ---- Slots added by Behaviour ----------------------------------------------------------

    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void SetEnabled(bool enabled);
    virtual void AddToManager() = 0;
    virtual void RemoveFromManager() = 0;

    bool GetEnabled() const { return m_Enabled; }
    bool IsAddedToManager() const { return m_IsAdded; }

    // The one place that calls AddToManager and RemoveFromManager.
    void UpdateEnabledState(bool active);

protected:
    ~Behaviour() override;

private:
    bool m_Enabled;
    bool m_IsAdded;
};
