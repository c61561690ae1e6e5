#pragma once
// AudioBehaviour: the abstract base of the audio source and the listener,
// the two components that audio filters need beside them.

#include "Runtime/BaseClasses/Behaviour.h"

class AudioBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(AudioBehaviour, Behaviour)
    DECLARE_OBJECT_SERIALIZE()

public:
    AudioBehaviour(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode) {}

protected:
    ~AudioBehaviour() override = default;
};
