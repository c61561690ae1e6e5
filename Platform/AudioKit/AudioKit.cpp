// What the audio kit's interface does for every kit: a placement as its
// separate calls, for a kit that has no single call of its own.

#include "Platform/AudioKit/AudioKit.h"

int AudioKit::ChannelSet3DPlacement(AudioChannel channel, const AudioChannelPlacement& placement, bool& paused)
{
    paused = false;
    int result = ChannelGetPaused(channel, paused);
    if (result != kAudioOK || (paused && (placement.fields & kAudioPlaceUnlessPaused)))
        return result;
    auto keepFirstFailure = [&result](int answer) {
        if (result == kAudioOK)
            result = answer;
    };
    if (placement.fields & kAudioPlaceConeOrientation)
        keepFirstFailure(ChannelSet3DConeOrientation(channel, placement.coneOrientation));
    keepFirstFailure(ChannelSet3DAttributes(channel, placement.position, placement.velocity));
    if (placement.fields & kAudioPlacePanLevel)
        keepFirstFailure(ChannelSet3DPanLevel(channel, placement.panLevel));
    if (placement.fields & kAudioPlaceSpread)
        keepFirstFailure(ChannelSet3DSpread(channel, placement.spread));
    if (placement.fields & kAudioPlaceDSPParameter)
        keepFirstFailure(DSPSetParameter(placement.dsp, placement.dspParameter, placement.dspValue));
    return result;
}
