/*
 * Serialises the audio base component exactly as its parent does, adding no fields.
 */
#include "Runtime/Audio/AudioBehaviour.h"

#include "Runtime/BaseClasses/ObjectSerialize.h"

template <class TransferFunction>
void AudioBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(AudioBehaviour)
