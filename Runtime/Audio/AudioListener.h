#pragma once
// AudioListener: the ear. Its transform becomes the kit's 3D listener 0 on
// every update, and the audio filters on its game object go on the master
// channel group, so that they act on everything the system plays.
// Distance-driven source effects measure from the first listener the
// manager knows.

#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioManager.h"

class AudioListener : public AudioBehaviour, public AudioListenerInterface
{
    DECLARE_OBJECT_CLASS(AudioListener, AudioBehaviour)
    DECLARE_OBJECT_SERIALIZE()

public:
    AudioListener(BaseAllocator* allocator, ObjectCreationMode mode);

    // Installs the "OnDidAddComponent" handler that re-attaches filters.
    static void InitializeClass();

    void AddToManager() override;
    void RemoveFromManager() override;
    void Update() override;
    void FixedUpdate() override;
    void DoUpdate();
    // Puts the DSPs of the game object's filters on the master group.
    void ApplyFilters();

    void ReleaseFilterDSPs() override;
    void ReattachFilters() override { ApplyFilters(); }

protected:
    ~AudioListener() override;

private:
    int m_VelocityUpdateMode;
};
