#pragma once
// The audio filters and reverb zones are off the engine's class list: tests
// and benchmarks enter them under their own class IDs, before the class
// registry is built. Register callbacks run in class-ID order, so each
// filter enters the abstract AudioFilter (181) first.

#include <type_traits>

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/BaseClasses/ClassRegistry.h"

template <class T>
void RegisterUnlistedAudioClassNow()
{
    if constexpr (std::is_same<typename T::Super, AudioFilter>::value)
        RegisterUnlistedAudioClassNow<AudioFilter>();
    ObjectFactory* factory = nullptr;
    if constexpr (!std::is_abstract<T>::value)
        factory = &ProduceObject<T>;
    Object::RegisterClass(T::GetClassIDStatic(), T::Super::GetClassIDStatic(), T::GetClassStringStatic(), sizeof(T),
                          factory, std::is_abstract<T>::value);
}

inline void RegisterUnlistedAudioClasses()
{
    RegisterClassCallbacks(ClassID(AudioFilter), &RegisterUnlistedAudioClassNow<AudioFilter>, nullptr, nullptr);
    RegisterClassCallbacks(ClassID(AudioLowPassFilter), &RegisterUnlistedAudioClassNow<AudioLowPassFilter>, nullptr, nullptr);
    RegisterClassCallbacks(ClassID(AudioHighPassFilter), &RegisterUnlistedAudioClassNow<AudioHighPassFilter>, nullptr, nullptr);
    RegisterClassCallbacks(ClassID(AudioEchoFilter), &RegisterUnlistedAudioClassNow<AudioEchoFilter>, nullptr, nullptr);
    RegisterClassCallbacks(ClassID(AudioChorusFilter), &RegisterUnlistedAudioClassNow<AudioChorusFilter>, nullptr, nullptr);
    RegisterClassCallbacks(ClassID(AudioDistortionFilter), &RegisterUnlistedAudioClassNow<AudioDistortionFilter>, nullptr, nullptr);
    RegisterClassCallbacks(ClassID(AudioReverbFilter), &RegisterUnlistedAudioClassNow<AudioReverbFilter>, nullptr, nullptr);
    RegisterClassCallbacks(ClassID(AudioReverbZone), &RegisterUnlistedAudioClassNow<AudioReverbZone>, nullptr, nullptr);
}
