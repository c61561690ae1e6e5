#pragma once
// A started core with the audio classes, and an audio manager in its
// manager-context slot whose kit is a recording fake (or the real kit on
// manual output).

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/MadeObjects.h"
#include "Tests/Runtime/Audio/RecordingAudioKit.h"

class AudioManagerTest : public ObjectMakingTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    // The manager with settings applied; the fake is `kit`.
    AudioManager& StartManager();

    LogCapture log;
    RecordingAudioKit* kit = nullptr;
    AudioManager* manager = nullptr;
    DelayedCallManager* delayedCalls = nullptr;
    bool useRealKit = false;
};
