/*
 * Stands in for an audio device: it plays nothing, logs operation names and keeps just enough
 * state for the engine to carry on. Most operations pass through Answer, which logs the name and
 * picks the result code, so a test can make a chosen step fail. Sounds, channels, DSPs and reverbs
 * get ids from counters, and their state lies in public maps under those ids. Time never moves by
 * itself: the test sets the clock and ends channels by changing or erasing their entries.
 */
#pragma once
// A kit that records the calls the engine makes and answers what the test
// sets: results per operation, drivers, the DSP clock, channel states.

#include <map>
#include <string>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"

// Not every call is logged. Plain channel setters such as ChannelSetVolume just return kAudioOK,
// so Count gives 0 for them and an entry in `results` has no effect.
class RecordingAudioKit : public AudioKit
{
public:
    // What the engine last set on one channel. The entry exists from PlaySound until ChannelStop,
    // or until a test erases it to act out the end of a sound.
    struct ChannelState
    {
        // Stays true until a test clears it; pausing does not touch it.
        bool playing = true;
        bool paused = true;
        // The two halves from ChannelSetDelay joined again, so it can be compared directly with
        // `clock`.
        uint64_t delay = 0;
        uint32_t sound = 0;
        uint32_t mode = 0;
        void* userData = nullptr;
    };

    // In call order, with failed calls included, as the name is logged before the result is
    // chosen.
    std::vector<std::string> calls;
    std::map<std::string, int> results; // operation name -> result code
    // Wins over `results` for the same name. It holds one code per operation, so it cannot queue
    // several.
    std::map<std::string, int> resultsOnce; // answered once, then removed
    int drivers = 1;
    int driverSpeakerMode = kAudioSpeakerStereo;
    // Handed to the engine in two 32-bit halves by GetDSPClock.
    uint64_t clock = 0;
    // -1 means that SetSpeakerMode has not been called.
    int speakerMode = -1;
    // Pairs of frames and buffer count, one for each SetDSPBufferSize call.
    std::vector<std::pair<unsigned, int>> dspBufferSizes;
    // Runs in step with createdModes: entry i of both belongs to the same CreateSound call, failed
    // calls included.
    std::vector<AudioCreateSoundInfo> createdInfos;
    std::vector<uint32_t> createdModes;
    // Holds only modes set later through SoundSetMode; the mode a sound was created with is in
    // createdModes.
    std::map<uint32_t, uint32_t> soundModes;
    // Keyed by the channel's generation and not its index, because indexes can come up again.
    std::map<uint32_t, ChannelState> channels;
    // Keyed by group id: 1 is the master group and 2 is whatever CreateChannelGroup made.
    std::map<uint32_t, float> groupVolumes;
    bool dspLocked = false;
    int soundChannels = 2, soundBits = 16;
    float soundFrequency = 44100;
    // Returned whatever time unit the caller asks for.
    unsigned soundLengthMs = 1500;
    int softwareRate = 44100;

    // Logs the call and chooses its result: the one-time code first, then the standing one, then
    // kAudioOK. With resultsOnce["Init"] = 3 and results["Init"] = 5, the first Init returns 3 and
    // each later one 5.
    int Answer(const std::string& operation)
    {
        calls.push_back(operation);
        auto once = resultsOnce.find(operation);
        if (once != resultsOnce.end())
        {
            // Copied before the erase, which makes the iterator invalid.
            int result = once->second;
            resultsOnce.erase(once);
            return result;
        }
        auto found = results.find(operation);
        return found == results.end() ? kAudioOK : found->second;
    }
    int Count(const std::string& operation) const;

    int SetDebugLevel(int) override { return Answer("SetDebugLevel"); }
    // Like the other getters that end in Answer, this fills its output even when the answer is an
    // error code.
    int GetNumDrivers(int& count) override { count = drivers; return Answer("GetNumDrivers"); }
    int SetOutputNoSound() override { return Answer("SetOutputNoSound"); }
    int GetDriver(int& driver) override { driver = 0; return Answer("GetDriver"); }
    int SetDriver(int) override { return Answer("SetDriver"); }
    int GetDriverCaps(int, int& caps, int& mode) override { caps = 0; mode = driverSpeakerMode; return Answer("GetDriverCaps"); }
    int SetSpeakerMode(int mode) override { speakerMode = mode; return Answer("SetSpeakerMode"); }
    int SetDSPBufferSize(unsigned frames, int count) override { dspBufferSizes.emplace_back(frames, count); return Answer("SetDSPBufferSize"); }
    int Init(int, unsigned, const AudioDriverRecord&) override { return Answer("Init"); }
    int SetStreamBufferSize(unsigned, AudioTimeUnit) override { return Answer("SetStreamBufferSize"); }
    int SetSystemCallback(AudioSystemCallback, void*) override { return Answer("SetSystemCallback"); }
    int Set3DRolloffCallback(AudioRolloffCallback) override { return Answer("Set3DRolloffCallback"); }
    int GetMasterChannelGroup(AudioChannelGroup& group) override { group.id = 1; return Answer("GetMasterChannelGroup"); }
    // Every created group gets the same id, so the volumes and DSPs of several groups would share
    // one entry.
    int CreateChannelGroup(const char*, AudioChannelGroup& group) override { group.id = 2; return Answer("CreateChannelGroup"); }
    int Set3DSettings(float, float, float) override { return Answer("Set3DSettings"); }
    int Set3DListenerAttributes(int, const AudioVector&, const AudioVector&, const AudioVector&, const AudioVector&) override { return Answer("Set3DListenerAttributes"); }
    int LockDSP() override { dspLocked = true; return Answer("LockDSP"); }
    // Splits the clock into halves: 4294967298, which is 2^32 + 2, gives high 1 and low 2.
    int GetDSPClock(uint32_t& high, uint32_t& low) override { high = uint32_t(clock >> 32); low = uint32_t(clock); return Answer("GetDSPClock"); }
    int UnlockDSP() override { dspLocked = false; return Answer("UnlockDSP"); }
    int Update() override { return Answer("Update"); }
    int GetSoftwareFormat(int& rate, int& mode) override { rate = softwareRate; mode = 2; return Answer("GetSoftwareFormat"); }
    int Close() override { return Answer("Close"); }

    // Records the request whether or not it succeeds. On failure `sound` is left untouched and no
    // id is used up.
    int CreateSound(const char*, uint32_t mode, const AudioCreateSoundInfo* info, AudioSound& sound) override
    {
        int result = Answer("CreateSound");
        createdModes.push_back(mode);
        // A missing info is stored as a default one, so the two vectors keep the same length.
        createdInfos.push_back(info != nullptr ? *info : AudioCreateSoundInfo());
        if (result == kAudioOK)
            sound.id = ++m_LastSound;
        return result;
    }
    // A failing answer returns before any state is made, leaving `channel` as the caller passed
    // it.
    int PlaySound(AudioSound sound, bool paused, AudioChannel& channel) override
    {
        int result = Answer("PlaySound");
        if (result != kAudioOK)
            return result;
        // The index is just the current map size and may repeat: after two plays (generations 1
        // and 2) and one stop, the next channel again has index 1, but generation 3. Only the
        // generation tells the channels apart.
        channel = AudioChannel{uint32_t(channels.size()), ++m_LastGeneration};
        ChannelState state;
        state.paused = paused;
        state.sound = sound.id;
        channels[channel.generation] = state;
        return kAudioOK;
    }
    int SoundSetMode(AudioSound sound, uint32_t mode) override { soundModes[sound.id] = mode; return Answer("SoundSetMode"); }
    int SoundGetFormat(AudioSound, int& type, int& format, int& c, int& bits) override { type = 0; format = 2; c = soundChannels; bits = soundBits; return Answer("SoundGetFormat"); }
    int SoundGetDefaults(AudioSound, float& frequency) override { frequency = soundFrequency; return Answer("SoundGetDefaults"); }
    int SoundGetLength(AudioSound, unsigned& length, AudioTimeUnit) override { length = soundLengthMs; return Answer("SoundGetLength"); }
    int SoundSetUserData(AudioSound, void*) override { return Answer("SoundSetUserData"); }
    // Does not give back what SoundSetUserData was passed; the data is null every time.
    int SoundGetUserData(AudioSound, void*& data) override { data = nullptr; return Answer("SoundGetUserData"); }
    int ReleaseSound(AudioSound) override { return Answer("ReleaseSound"); }

    // Returns null for a channel that was stopped or erased. Otherwise the pointer leads into the
    // map and, as std::map does not move its entries, stays valid while other channels come and
    // go.
    ChannelState* Find(AudioChannel channel)
    {
        auto found = channels.find(channel.generation);
        return found == channels.end() ? nullptr : &found->second;
    }
    // This call, ChannelStop and ChannelSetDelay are logged but ignore the code Answer picks: the
    // outcome depends only on whether the channel still exists. A one-time result for them is used
    // up all the same.
    int ChannelSetPaused(AudioChannel c, bool paused) override { Answer("ChannelSetPaused"); if (!Find(c)) return kAudioErrInvalidHandle; Find(c)->paused = paused; return kAudioOK; }
    // Not logged, so polling the channel state does not fill `calls`.
    int ChannelGetPaused(AudioChannel c, bool& paused) override { if (!Find(c)) return kAudioErrInvalidHandle; paused = Find(c)->paused; return kAudioOK; }
    int ChannelStop(AudioChannel c) override { Answer("ChannelStop"); if (!Find(c)) return kAudioErrInvalidHandle; channels.erase(c.generation); return kAudioOK; }
    int ChannelIsPlaying(AudioChannel c, bool& playing) override { if (!Find(c)) return kAudioErrInvalidHandle; playing = Find(c)->playing; return kAudioOK; }
    int ChannelSetUserData(AudioChannel c, void* data) override { if (!Find(c)) return kAudioErrInvalidHandle; Find(c)->userData = data; return kAudioOK; }
    int ChannelGetUserData(AudioChannel c, void*& data) override { if (!Find(c)) return kAudioErrInvalidHandle; data = Find(c)->userData; return kAudioOK; }
    int ChannelSetMode(AudioChannel c, uint32_t mode) override { if (!Find(c)) return kAudioErrInvalidHandle; Find(c)->mode = mode; return kAudioOK; }
    // From here on many channel calls accept any handle, even a stopped one, and keep nothing.
    int ChannelSetVolume(AudioChannel, float) override { return kAudioOK; }
    int ChannelSetFrequency(AudioChannel, float) override { return kAudioOK; }
    int ChannelSetPan(AudioChannel, float) override { return kAudioOK; }
    int ChannelSetMute(AudioChannel, bool) override { return kAudioOK; }
    int ChannelSetPriority(AudioChannel, int) override { return kAudioOK; }
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 2 give 4294967298.
    int ChannelSetDelay(AudioChannel c, uint32_t high, uint32_t low) override { Answer("ChannelSetDelay"); if (!Find(c)) return kAudioErrInvalidHandle; Find(c)->delay = uint64_t(high) << 32 | low; return kAudioOK; }
    int ChannelGetPosition(AudioChannel, unsigned& p, AudioTimeUnit) override { p = 0; return kAudioOK; }
    int ChannelSetPosition(AudioChannel, unsigned, AudioTimeUnit) override { return kAudioOK; }
    int ChannelSet3DAttributes(AudioChannel, const AudioVector&, const AudioVector&) override { return kAudioOK; }
    int ChannelSet3DMinMaxDistance(AudioChannel, float, float) override { return kAudioOK; }
    int ChannelSetChannelGroup(AudioChannel, AudioChannelGroup) override { return kAudioOK; }
    int ChannelGroupAddGroup(AudioChannelGroup, AudioChannelGroup) override { return kAudioOK; }
    int ChannelGroupSetVolume(AudioChannelGroup group, float volume) override { groupVolumes[group.id] = volume; return Answer("ChannelGroupSetVolume"); }
    // Reading a group whose volume was never set adds an entry of 0, not 1.
    int ChannelGroupGetVolume(AudioChannelGroup group, float& volume) override { volume = groupVolumes[group.id]; return kAudioOK; }
    int ReleaseChannelGroup(AudioChannelGroup) override { return Answer("ReleaseChannelGroup"); }
    int ChannelGetPriority(AudioChannel, int& priority) override { priority = 128; return kAudioOK; }
    int ChannelGetPan(AudioChannel, float& pan) override { pan = 0; return kAudioOK; }
    int ChannelGet3DMinMaxDistance(AudioChannel, float& minDistance, float& maxDistance) override { minDistance = 1; maxDistance = 500; return kAudioOK; }
    int ChannelSet3DDopplerLevel(AudioChannel, float) override { return kAudioOK; }
    int ChannelGet3DDopplerLevel(AudioChannel, float& level) override { level = 1; return kAudioOK; }
    int ChannelSet3DPanLevel(AudioChannel, float) override { return kAudioOK; }
    int ChannelSet3DSpread(AudioChannel, float) override { return kAudioOK; }
    int ChannelSet3DConeSettings(AudioChannel, float, float, float) override { return kAudioOK; }
    int ChannelGet3DConeSettings(AudioChannel, float& inside, float& outside, float& volume) override { inside = outside = 360; volume = 1; return kAudioOK; }
    int ChannelSet3DConeOrientation(AudioChannel, const AudioVector&) override { return kAudioOK; }
    // A DSP has one group at a time; adding it to another replaces the entry.
    int ChannelGroupAddDSP(AudioChannelGroup group, AudioDSP dsp) override { dspGroups[dsp.id] = group.id; return Answer("ChannelGroupAddDSP"); }

    // DSPs: parameters by index as the engine pushed them.
    int CreateDSPByType(int type, AudioDSP& dsp) override
    {
        // As with CreateSound, an id is handed out only on success, so a failed call leaves `dsp`
        // unchanged and adds no type.
        int result = Answer("CreateDSPByType");
        if (result == kAudioOK)
        {
            dsp.id = ++m_LastDSP;
            dspTypes[dsp.id] = type;
        }
        return result;
    }
    int DSPSetParameter(AudioDSP dsp, int index, float value) override { dspParameters[dsp.id][index] = value; return kAudioOK; }
    // A parameter the engine never pushed reads as 0 and gains an entry by being read.
    int DSPGetParameter(AudioDSP dsp, int index, float& value) override { value = dspParameters[dsp.id][index]; return kAudioOK; }
    int DSPSetBypass(AudioDSP dsp, bool bypass) override { dspBypass[dsp.id] = bypass; return kAudioOK; }
    int DSPGetBypass(AudioDSP dsp, bool& bypass) override { bypass = dspBypass[dsp.id]; return kAudioOK; }
    // Only takes the DSP out of its group. Its type stays known until ReleaseDSP, so a test can
    // tell a removed DSP from a released one.
    int DSPRemove(AudioDSP dsp) override { dspGroups.erase(dsp.id); return Answer("DSPRemove"); }
    // Parameters and bypass flags are kept after the release and can still be checked.
    int ReleaseDSP(AudioDSP dsp) override { dspGroups.erase(dsp.id); dspTypes.erase(dsp.id); return Answer("ReleaseDSP"); }

    int CreateReverb(AudioReverb& reverb) override
    {
        int result = Answer("CreateReverb");
        if (result == kAudioOK)
            reverb.id = ++m_LastReverb;
        return result;
    }
    int ReverbSetActive(AudioReverb reverb, bool active) override { reverbActive[reverb.id] = active; return kAudioOK; }
    int ReverbSet3DAttributes(AudioReverb, const AudioVector&, float, float) override { return Answer("ReverbSet3DAttributes"); }
    int ReverbSetProperties(AudioReverb reverb, const AudioReverbProperties& properties) override { reverbProperties[reverb.id] = properties; return kAudioOK; }
    // Drops the active flag, so a missing entry in reverbActive can mean a released reverb, while
    // its last properties stay readable.
    int ReleaseReverb(AudioReverb reverb) override { reverbActive.erase(reverb.id); return Answer("ReleaseReverb"); }

    std::map<uint32_t, int> dspTypes;
    // DSP id to group id; no entry means the DSP is in no group.
    std::map<uint32_t, uint32_t> dspGroups;
    // The outer key is the DSP id, the inner one the parameter index.
    std::map<uint32_t, std::map<int, float>> dspParameters;
    std::map<uint32_t, bool> dspBypass;
    std::map<uint32_t, bool> reverbActive;
    std::map<uint32_t, AudioReverbProperties> reverbProperties;

private:
    // The counters are raised before use, so the first id is 1 and 0 is never handed out. They
    // never go back, so an id is not used again after a release.
    uint32_t m_LastSound = 0;
    uint32_t m_LastGeneration = 0;
    uint32_t m_LastDSP = 0;
    uint32_t m_LastReverb = 0;
};
