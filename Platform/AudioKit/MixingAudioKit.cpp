// The kit over OpenAL Soft. All mixing goes through one loopback device:
// RenderLocked renders the output block by block with alcRenderSamplesSOFT,
// starting delayed channels on their exact frame (a block is split there) and
// topping streams up before each piece, so the DSP clock is simply the count
// of frames rendered. The mixer thread hands each block to SDL2's audio
// device, or to the no-sound output that discards it at real-time pace on
// the kit's clock; with manual output the owner renders instead.
//
// One recursive mutex (the DSP lock) guards all state: API calls, the mixer
// and the stream thread take it, so a group of calls under LockDSP lands on
// one frame. The context is made current per thread before any AL call.

#include "Platform/AudioKit/AudioKit.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>
#include <SDL2/SDL.h>

#include "Platform/AudioKit/AudioDecoder.h"
#include "Platform/AudioKit/AudioEffects.h"

namespace
{

// Each channel owns four buffers that take turns in its source's queue. At the default 4096 frames
// a buffer, a full queue holds 16384 frames, about 0.37 s at 44.1 kHz: that is how long a stream
// can go without a refill before it runs dry.
const int kStreamBufferCount = 4;
// Effect sends per channel; the effects and zones a channel meets beyond
// them are not heard on it.
const int kRequestedSends = 4;
const unsigned kDefaultStreamFrames = 4096;
// Decoded samples larger than this are refused (about 25 minutes of 44.1 kHz stereo).
const uint64_t kMaxDecodedFrames = uint64_t(1) << 26;

// Every OpenAL call takes the context's locks: a moving 3D channel would
// cost four a frame. What OpenAL holds is sent again only once the new value
// differs from it audibly: a gain by 0.5% (0.04 dB), a direction by a
// quarter of a degree (hearing tells about one degree apart at best) or the
// distance by 0.5%, a velocity by a thousandth of the speed of sound (a
// Doppler shift of under two cents), a spread's radius by 1%. The error
// never grows past these: it is measured against what OpenAL holds.
const float kInaudibleGainShare = 0.005f;
const float kInaudibleTurnCosine = 0.99999048f; // cos(0.25 degrees)
const float kInaudibleDistanceShare = 0.005f;
const float kInaudibleDopplerShare = 0.001f;
const float kInaudibleRadiusShare = 0.01f;

// Whether a value differs from what OpenAL holds by more than the share of it
// (a value unknown to OpenAL, NaN, always does; so does one to or from 0).
bool Audibly(float value, float applied, float share)
{
    // Equal values leave first, so 0 against 0 is no change although a step to or from 0 counts as
    // one. With a share of 0.005, an applied 0.8 allows 0.004: 0.803 is held back and 0.806 is
    // sent.
    if (value == applied)
        return false;
    if (value == 0.0f || applied == 0.0f || !(std::fabs(applied) > 0.0f))
        return true;
    // Written as "not within the share" so that a NaN value, which fails the comparison, comes out
    // as a difference.
    return !(std::fabs(value - applied) <= share * std::fabs(applied));
}

// Real time for the mixer when the options bring no clock. The steady clock does not jump when the
// system time is changed, so the mixer's deadlines keep their pace.
class SteadyClock : public AudioKitClock
{
public:
    uint64_t NowMicroseconds() override
    {
        return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count());
    }
    void WaitUntilMicroseconds(uint64_t deadline) override
    {
        // A deadline already past returns at once: a mixer that fell behind renders its next
        // blocks without a pause until it has caught up.
        uint64_t now = NowMicroseconds();
        if (deadline > now)
            std::this_thread::sleep_for(std::chrono::microseconds(deadline - now));
    }
};

bool IsFinite(float value) { return std::isfinite(value); }
bool IsFinite(const AudioVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// Tests only the fields listed here, so a float added to the reverb properties must be added to
// the list too, or ReverbSetProperties would pass a NaN in it on to the effect.
bool IsFinite(const AudioReverbProperties& r)
{
    const float values[] = {r.environmentSize, r.environmentDiffusion, r.decayTime,       r.decayHFRatio,
                            r.decayLFRatio,    r.reflectionsDelay,     r.reflectionsPan[0], r.reflectionsPan[1],
                            r.reflectionsPan[2], r.reverbDelay,        r.reverbPan[0],    r.reverbPan[1],
                            r.reverbPan[2],    r.echoTime,             r.echoDepth,       r.modulationTime,
                            r.modulationDepth, r.airAbsorptionHF,      r.hfReference,     r.lfReference,
                            r.roomRolloffFactor, r.diffusion,          r.density};
    for (float value : values)
        if (!std::isfinite(value))
            return false;
    return true;
}
// An exact comparison, used to skip calls that change nothing. NaN equals nothing, not even
// itself, so callers check IsFinite first.
bool SameVector(const AudioVector& a, const AudioVector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Engine space is left-handed (z forward); OpenAL's is right-handed.
void ToALSpace(const AudioVector& v, ALfloat out[3])
{
    out[0] = v.x;
    out[1] = v.y;
    // Mirroring z alone turns one handedness into the other: (1, 2, 3) becomes (1, 2, -3).
    // Positions, velocities and directions must all go through the same flip to stay consistent
    // with each other.
    out[2] = -v.z;
}

// A mode change touches only the groups of bits it names (loop, 2D or 3D);
// custom roll-off can only be added.
uint32_t ChangedMode(uint32_t current, uint32_t change)
{
    if (change & (kAudio2D | kAudio3D))
        current = (current & ~(kAudio2D | kAudio3D)) | (change & (kAudio2D | kAudio3D));
    // The two loop bits exclude each other, so setting one clears the other. When a change names
    // both, loop-off is applied last and wins.
    if (change & kAudioLoopNormal)
        current = (current & ~kAudioLoopOff) | kAudioLoopNormal;
    if (change & kAudioLoopOff)
        current = (current & ~kAudioLoopNormal) | kAudioLoopOff;
    return current | (change & kAudio3DCustomRolloff);
}

// Pairs OpenAL's name for a layout with the floats it takes per frame. The two must agree: the
// count sizes the output buffers, while OpenAL writes as many floats as the layout says.
struct SpeakerLayout
{
    ALCint channels;
    int count;
};

SpeakerLayout LayoutForSpeakerMode(int mode)
{
    switch (mode)
    {
    case kAudioSpeakerMono: return {ALC_MONO_SOFT, 1};
    case kAudioSpeakerQuad: return {ALC_QUAD_SOFT, 4};
    // Surround shares the 5.1 layout, so it too renders six floats a frame.
    case kAudioSpeakerSurround:
    case kAudioSpeaker5Point1: return {ALC_5POINT1_SOFT, 6};
    case kAudioSpeaker7Point1: return {ALC_7POINT1_SOFT, 8};
    default: return {ALC_STEREO_SOFT, 2}; // raw, stereo and matrix stereo
    }
}

// Goes the other way, from a device's channel count to the mode reported in its caps. Counts
// without a case, such as 2 or 3, are reported as stereo.
int SpeakerModeForChannelCount(int channels)
{
    switch (channels)
    {
    case 1: return kAudioSpeakerMono;
    case 4: return kAudioSpeakerQuad;
    case 6: return kAudioSpeaker5Point1;
    case 8: return kAudioSpeaker7Point1;
    default: return kAudioSpeakerStereo;
    }
}

// How a sound's bytes are found again each time a stream opens.
struct SoundRecord
{
    uint32_t mode = 0;
    int type = kAudioTypeUnknown;
    int format = kAudioFormatPCM16;
    int bits = 16;
    int channels = 0;
    int sampleRate = 0;
    // 0 means the length is not known, as for a sound read through a PCM callback. The range check
    // of a seek and the wrapping of a looped position are skipped then.
    uint64_t frames = 0;
    void* userData = nullptr;

    // One OpenAL buffer shared by all channels that play the sound. It stays 0 for streams.
    ALuint buffer = 0; // decoded samples
    // When set, each play opens a decoder of its own from the fields below instead of using the
    // buffer above.
    bool streams = false;
    // The kit's own copy of in-memory data, made in CreateSound, so the caller may free its bytes
    // once that call returns.
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    std::string path;
    uint64_t fileOffset = 0, fileLength = 0;
    AudioFileCallbacks fileCallbacks;
    bool hasFileCallbacks = false;
    void* fileUserData = nullptr;
    AudioPCMReadCallback pcmRead = nullptr;
    unsigned streamFrames = kDefaultStreamFrames;
    int openType = kAudioTypeUnknown;
    AudioRawFormat raw;
};

// Groups form a tree through their parent ids, and gains and filters are gathered by walking up
// it. An id is an index into m_Groups; new groups are appended, so a released id is not given out
// again before Close.
struct GroupRecord
{
    bool live = false;
    float volume = 1.0f;
    // The master group keeps 0 here, which ends each walk up the tree.
    uint32_t parent = 0;
    std::vector<uint32_t> dsps; // its chain, in order
    bool routingDirty = false;  // its channels' filters and sends wait for the next render
};

// A DSP works in one of two ways. A plain filter has neither effect nor slot and only adds to the
// direct filter of the channels routed through it; an effect DSP also owns a slot that those
// channels send to. Ids are indexes into m_DSPs and are reused after a release.
struct DSPRecord
{
    bool live = false;
    int type = 0;
    float parameters[audiokit::kMaxDSPParameters] = {};
    bool bypass = false;
    uint32_t group = 0; // the chain it sits in, or 0
    ALuint effect = 0, slot = 0; // effects only
};

// A reverb zone sits outside the group chains: while active it is offered to every channel, and
// its slot's gain follows the listener's distance from the position here.
struct ReverbRecord
{
    bool live = false;
    bool active = false;
    AudioVector position;
    float minDistance = 0.0f, maxDistance = 0.0f;
    ALuint effect = 0, slot = 0;
};

// A frame's update reads the first fields of every slot: they come first,
// side by side, ahead of what only set-up and streams use.
struct ChannelSlot
{
    bool active = false;
    bool paused = false;
    bool started = false;        // handed to OpenAL
    bool mute = false;
    bool placementDirty = false; // a 3D channel's place waits for the next update or render
    uint32_t mode = 0;
    // A handle must carry the same number as its slot. EndChannel moves it on, so a handle kept
    // from an earlier sound in this slot stops matching. 0 is never given out.
    uint32_t generation = 1;
    ALuint source = 0;
    void* userData = nullptr;
    uint32_t group = 0;
    float volume = 1.0f, rolloffGain = 1.0f, pan = 0.0f, frequency = 0.0f;
    AudioVector position, velocity;
    float dopplerLevel = 1.0f, panLevel = 1.0f, spread = 0.0f;
    float radiusPerDistance = 0.0f; // the spread as a source radius, per unit of distance
    // -1 is a gain ApplyGain cannot produce, so after a reset the next gain is sent whatever it
    // is.
    float appliedGain = -1.0f;      // what OpenAL holds
    // What OpenAL holds of the 3D placement (NaN: not known): each OpenAL
    // call takes the context's lock, and a value it holds is not sent again.
    ALfloat appliedPosition[3] = {NAN, NAN, NAN};
    ALfloat appliedVelocity[3] = {NAN, NAN, NAN};
    ALfloat appliedRadius = NAN;

    uint32_t sound = 0;
    uint64_t startClock = 0; // the DSP frame it may start on
    int priority = 128;
    float minDistance = 1.0f, maxDistance = 10000.0f;
    float coneInside = 360.0f, coneOutside = 360.0f, coneOutsideVolume = 1.0f;
    AudioVector coneOrientation;
    ALuint directFilter = 0; // the direct path's filter, loaded from its groups' DSPs
    // The effect slots OpenAL's source sends to (unknown: every send is set again).
    ALuint appliedSends[kRequestedSends] = {};
    bool sendsKnown = false;

    // Streams.
    std::unique_ptr<AudioDecoder> decoder;
    // Used as a ring: nextBuffer is the next one to fill, and the buffers in the queue are the
    // ones just before it.
    ALuint buffers[kStreamBufferCount] = {};
    int queued = 0;
    int nextBuffer = 0;
    // Once set, nothing more is read, and the channel ends when its queue has played out. A seek
    // clears it.
    bool decoderEnded = false;
    uint64_t framesUnqueued = 0; // frames of buffers already played and taken back
    std::vector<int16_t> scratch;
};

class OpenALAudioKit;

// A thread that made the kit's context current lets go of it as it ends:
// OpenAL would otherwise keep the context alive for it, and complain. C++
// thread-local destructors run before OpenAL's own per-thread clean-up.
// The context this thread holds is remembered, so a lock on a thread that
// already holds it costs no call.
struct ThreadContext
{
    PFNALCSETTHREADCONTEXTPROC setThreadContext = nullptr;
    ALCcontext* current = nullptr;

    // Compares with what this thread last set here, not with OpenAL's own state. Context changes
    // on a kit's thread must therefore go through this method; a direct call would leave the
    // remembered context wrong.
    void Set(PFNALCSETTHREADCONTEXTPROC set, ALCcontext* context)
    {
        if (current == context && setThreadContext == set)
            return;
        set(context);
        setThreadContext = set;
        current = context;
    }
    ~ThreadContext()
    {
        if (setThreadContext != nullptr && current != nullptr)
            setThreadContext(nullptr);
    }
};
thread_local ThreadContext t_ThreadContext;

// How a thread came to hold a kit's lock. The kit whose lock this thread
// holds is remembered with the depth of its holds: taking it again on the
// same thread (the calls under LockDSP that the engine's frame update
// makes, hundreds a frame) only counts, without touching the mutex. A
// thread that holds one kit and calls another locks the second plainly.
enum class KitHold
{
    // This thread already held the kit: the mutex was not touched, so the release must not unlock
    // it.
    kCounted,
    // The first kit this thread holds: the mutex is locked and t_HeldKit names the kit until the
    // release.
    kOwner,
    // Another kit was already held: this mutex is locked too, but t_HeldKit goes on naming the
    // first kit.
    kPlain,
};

struct HeldKit
{
    OpenALAudioKit* kit = nullptr;
    int depth = 0;
};
thread_local HeldKit t_HeldKit;

// The DSP locks and call batches this thread has begun and not ended, with
// how each took its kit's lock: only the thread that holds a lock can end
// it (an unlock from a thread that holds nothing must not let go of
// another thread's hold, which would then stay taken for good).
struct OpenBatch
{
    OpenALAudioKit* kit;
    KitHold hold;
};
thread_local std::vector<OpenBatch> t_OpenBatches;

// Declared ahead because KitLock calls them, while their bodies need the finished kit class, which
// itself uses KitLock.
KitHold AcquireKit(OpenALAudioKit& kit);
void ReleaseKit(OpenALAudioKit& kit, KitHold hold);

// Holds the kit's lock, with its context current on this thread, for the
// lock's life.
class KitLock
{
public:
    explicit KitLock(OpenALAudioKit& kit) : m_Kit(kit), m_Hold(AcquireKit(kit)) {}
    ~KitLock() { ReleaseKit(m_Kit, m_Hold); }
    KitLock(const KitLock&) = delete;
    KitLock& operator=(const KitLock&) = delete;

private:
    OpenALAudioKit& m_Kit;
    KitHold m_Hold;
};

class OpenALAudioKit : public MixingAudioKit
{
public:
    // Opens nothing; that is Init's work. A clock from the options is kept by pointer, so it must
    // outlive the kit. A rate of 0 or less becomes 44100 Hz and a block of 0 becomes 1024 frames.
    explicit OpenALAudioKit(const AudioKitOptions& options)
        : m_Options(options), m_Clock(options.clock != nullptr ? options.clock : &m_SteadyClock),
          m_SampleRate(options.sampleRate > 0 ? options.sampleRate : 44100),
          m_BlockFrames(options.blockFrames > 0 ? options.blockFrames : 1024)
    {
    }
    ~OpenALAudioKit() override
    {
        // A batch this thread left open lets go before the lock goes.
        while (EndOwnBatch())
        {
        }
        // Closing joins the threads and closes the SDL device, both of which still use SDL audio,
        // before the subsystem is given back below.
        Close();
        if (m_SDLAudio)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    std::recursive_mutex& Mutex() { return m_Lock; }
    // Does nothing before Init and after Close, when there is no context. The calls that come
    // through here then answer on the missing device instead.
    void MakeCurrent()
    {
        if (m_Context != nullptr)
            t_ThreadContext.Set(m_SetThreadContext, m_Context);
    }

    // ---- Set-up ----------------------------------------------------------------------

    int SetDebugLevel(int) override { return kAudioOK; }

    int GetNumDrivers(int& count) override
    {
        count = 0;
        if (m_Options.output == kAudioOutputManual)
            return kAudioOK;
        // SDL counts its subsystem's inits. The flag lets one success through, to be matched by
        // the one quit in the destructor; a failed try is made again on the next call.
        if (!m_SDLAudio)
            m_SDLAudio = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        // SDL may answer -1 when it cannot list the devices. That is read as no device.
        if (m_SDLAudio)
            count = std::max(0, SDL_GetNumAudioDevices(0));
        return kAudioOK;
    }

    int SetOutputNoSound() override
    {
        KitLock lock(*this);
        // An open device is the class's mark of being initialized. Output kind, speaker mode and
        // block size are refused from then on, because the context and the mixer's block have
        // already been made from them.
        if (m_Device != nullptr)
            return kAudioErrAlreadyInitialized;
        m_NoSound = true;
        return kAudioOK;
    }

    int GetDriver(int& driver) override
    {
        driver = m_Driver;
        return kAudioOK;
    }

    int SetDriver(int driver) override
    {
        int count = 0;
        GetNumDrivers(count);
        // Driver 0 is accepted even on a machine with no audio device, where every other index is
        // refused. The mixer then runs at the clock's pace without an output.
        if (driver < 0 || (driver >= count && driver != 0))
            return kAudioErrInvalidParam;
        m_Driver = driver;
        return kAudioOK;
    }

    int GetDriverCaps(int driver, int& caps, int& speakerMode) override
    {
        caps = 0;
        speakerMode = kAudioSpeakerStereo;
        int count = 0;
        GetNumDrivers(count);
        // With no device, or with no-sound chosen, the index is not checked and plain stereo is
        // reported.
        if (count == 0 || m_NoSound)
            return kAudioOK;
        if (driver < 0 || driver >= count)
            return kAudioErrInvalidParam;
        SDL_AudioSpec spec;
        if (SDL_GetAudioDeviceSpec(driver, 0, &spec) == 0)
            speakerMode = SpeakerModeForChannelCount(spec.channels);
        return kAudioOK;
    }

    int SetSpeakerMode(int speakerMode) override
    {
        KitLock lock(*this);
        if (speakerMode < kAudioSpeakerRaw || speakerMode > kAudioSpeakerMatrixStereo)
            return kAudioErrInvalidParam;
        if (m_Device != nullptr)
            return kAudioErrAlreadyInitialized;
        m_SpeakerMode = speakerMode;
        return kAudioOK;
    }

    int SetDSPBufferSize(unsigned frames, int bufferCount) override
    {
        KitLock lock(*this);
        // The 16384 limit is also the cap OpenOutput applies before it narrows the block to SDL's
        // 16-bit sample count.
        if (frames == 0 || frames > 16384 || bufferCount < 2 || bufferCount > 16)
            return kAudioErrInvalidParam;
        if (m_Device != nullptr)
            return kAudioErrAlreadyInitialized;
        m_BlockFrames = frames;
        m_BlockCount = bufferCount;
        return kAudioOK;
    }

    int Init(int maxChannels, unsigned, const AudioDriverRecord&) override
    {
        KitLock lock(*this);
        if (m_Device != nullptr)
            return kAudioErrAlreadyInitialized;
        if (maxChannels < 1 || maxChannels > 255)
            return kAudioErrInvalidParam;
        // The options can raise the count the caller asked for but not lower it, and 255 stays the
        // ceiling: 32 asked with 64 in the options gives 64, with 300 in the options gives 255.
        maxChannels = std::max(maxChannels, std::min(m_Options.channelCount, 255));
        int result = OpenLoopback(maxChannels);
        if (result != kAudioOK)
            return result;
        m_Groups.assign(1, GroupRecord()); // id 0 is no group
        m_Groups.push_back(GroupRecord());
        // The master group is the root of the tree, with parent 0. Later groups start under it.
        m_Groups[1].live = true;
        m_MasterGroup = 1;
        // The output is opened before the threads start, because the mixer thread reads
        // m_SDLDevice without taking the lock.
        OpenOutput();
        StartThreads();
        return kAudioOK;
    }

    int SetStreamBufferSize(unsigned size, AudioTimeUnit) override
    {
        // Nothing is stored: the size of a stream's buffers comes from decodeBufferSize at
        // CreateSound, or from the default.
        return size == 0 ? kAudioErrInvalidParam : kAudioOK;
    }

    int SetSystemCallback(AudioSystemCallback callback, void* userData) override
    {
        KitLock lock(*this);
        m_SystemCallback = callback;
        m_SystemCallbackData = userData;
        return kAudioOK;
    }

    int Set3DRolloffCallback(AudioRolloffCallback callback) override
    {
        KitLock lock(*this);
        m_RolloffCallback = callback;
        return kAudioOK;
    }

    int GetMasterChannelGroup(AudioChannelGroup& group) override
    {
        KitLock lock(*this);
        if (m_Device == nullptr)
            return kAudioErrUninitialized;
        group.id = m_MasterGroup;
        return kAudioOK;
    }

    int CreateChannelGroup(const char*, AudioChannelGroup& group) override
    {
        KitLock lock(*this);
        if (m_Device == nullptr)
            return kAudioErrUninitialized;
        GroupRecord record;
        record.live = true;
        record.parent = m_MasterGroup;
        // Appending may move the records, so a GroupRecord pointer must not be kept across this
        // call. The same goes for the sound, DSP and reverb lists, but not for the channels, whose
        // number is fixed at Init.
        m_Groups.push_back(record);
        group.id = uint32_t(m_Groups.size() - 1);
        return kAudioOK;
    }

    int Set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale) override
    {
        KitLock lock(*this);
        if (!IsFinite(dopplerScale) || !IsFinite(distanceFactor) || !IsFinite(rolloffScale) || dopplerScale < 0 ||
            distanceFactor <= 0)
            return kAudioErrInvalidParam;
        if (m_Device == nullptr)
            return kAudioErrUninitialized;
        alDopplerFactor(dopplerScale);
        // The speed of sound in metres per second, turned into world units: a distance factor of
        // 100 gives 34330 units per second. Place3D uses the stored copy to decide which velocity
        // changes can be heard.
        alSpeedOfSound(343.3f * distanceFactor);
        m_SpeedOfSound = 343.3f * distanceFactor;
        m_RolloffScale = rolloffScale;
        return kAudioOK;
    }

    int Set3DListenerAttributes(int listener, const AudioVector& position, const AudioVector& velocity,
                                const AudioVector& forward, const AudioVector& up) override
    {
        KitLock lock(*this);
        if (listener != 0 || !IsFinite(position) || !IsFinite(velocity) || !IsFinite(forward) || !IsFinite(up))
            return kAudioErrInvalidParam;
        if (m_Device == nullptr)
            return kAudioErrUninitialized;
        ALfloat p[3], v[3], orientation[6];
        ToALSpace(position, p);
        ToALSpace(velocity, v);
        ToALSpace(forward, orientation);
        ToALSpace(up, orientation + 3);
        // An unchanged listener costs no OpenAL call and, more important, does not mark all 3D
        // channels for a new placement.
        if (SameVector(m_ListenerPosition, position) && SameVector(m_ListenerVelocity, velocity) &&
            SameVector(m_ListenerForward, forward) && SameVector(m_ListenerUp, up))
            return kAudioOK;
        alListenerfv(AL_POSITION, p);
        alListenerfv(AL_VELOCITY, v);
        alListenerfv(AL_ORIENTATION, orientation);
        m_ListenerPosition = position;
        m_ListenerVelocity = velocity;
        m_ListenerForward = forward;
        m_ListenerUp = up;
        // In left-handed space up cross forward points right: (0, 1, 0) and (0, 0, 1) give (1, 0,
        // 0). Parallel or zero vectors have no cross product to normalize and fall back to the x
        // axis.
        m_ListenerRight = Normalized(Cross(up, forward), AudioVector{1, 0, 0});
        m_ListenerForwardUnit = Normalized(forward, AudioVector{0, 0, 1});
        // Placement, Doppler and the zones' weights are all listener-relative.
        for (ChannelSlot& channel : m_Channels)
            channel.placementDirty = channel.active && (channel.mode & kAudio3D);
        ApplyReverbWeights();
        return kAudioOK;
    }

    // While this thread holds the lock the mixer cannot render, so all calls up to UnlockDSP fall
    // between two renders. It opens the same kind of batch as BeginCallBatch, and either closing
    // call ends this thread's latest one.
    int LockDSP() override
    {
        BeginCallBatch();
        return kAudioOK;
    }

    void BeginCallBatch() override
    {
        const KitHold hold = AcquireKit(*this);
        t_OpenBatches.push_back({this, hold});
    }

    void EndCallBatch() override { EndOwnBatch(); }

    int GetDSPClock(uint32_t& high, uint32_t& low) override
    {
        KitLock lock(*this);
        // The 64-bit frame count travels as two halves: 4294967301 frames come out as high 1 and
        // low 5. ChannelSetDelay joins them again.
        high = uint32_t(m_Clock64 >> 32);
        low = uint32_t(m_Clock64);
        return kAudioOK;
    }

    int UnlockDSP() override
    {
        return EndOwnBatch() ? kAudioOK : kAudioErrInvalidParam;
    }

    int Update() override
    {
        KitLock lock(*this);
        if (m_Device == nullptr)
            return kAudioErrUninitialized;
        // One pass: each 3D channel's distance gain, then its place. The
        // changes OpenAL needs are held back and sent together at the end.
        m_CollectingSourceChanges = true;
        size_t changedSources = 0, voices = 0;
        for (uint32_t slot = 0; slot < m_Channels.size(); ++slot)
        {
            ChannelSlot& channel = m_Channels[slot];
            if (!channel.active)
                continue;
            const size_t changesBefore = m_PendingChanges.size();
            const float distance = Length(Sub(channel.position, m_ListenerPosition));
            if ((channel.mode & kAudio3D) && !UpdateRolloffGain(slot, channel, distance))
                continue; // the callback stopped it
            if (channel.placementDirty)
                Place3D(channel, distance);
            // Counts sources, not values: a channel with a new gain, position and velocity adds
            // three pending changes but only one here. SendPendingChanges needs both numbers.
            changedSources += m_PendingChanges.size() > changesBefore ? 1 : 0;
            // Playing voices are what processing deferred updates has to visit, so they are the
            // cost side of the same decision.
            voices += channel.started && !channel.paused ? 1 : 0;
        }
        m_CollectingSourceChanges = false;
        SendPendingChanges(changedSources, voices);
        // Comes after the changes are sent, so a source that is given back here receives nothing
        // from this update afterwards.
        ReapEndedChannels();
        WakeStreamsIfAny();
        return kAudioOK;
    }

    // The roll-off callback's gain for a 3D channel, applied; false when the
    // callback stopped the channel.
    bool UpdateRolloffGain(uint32_t slot, ChannelSlot& channel, float distance)
    {
        float gain = 1.0f;
        if (m_RolloffCallback != nullptr && (channel.mode & kAudio3DCustomRolloff))
        {
            // Runs with the kit's lock held. The same thread may take it again, so the callback
            // can call the kit, even to stop the channel it was asked about.
            gain = m_RolloffCallback(*this, AudioChannel{slot, channel.generation}, channel.userData, distance);
            gain = gain >= 0.0f ? std::min(gain, 1.0f) : 0.0f; // NaN too becomes 0
        }
        // The slot may have been ended by the callback. Writing a gain to it now would touch a
        // source that is already free for another sound.
        if (!channel.active)
            return false;
        channel.rolloffGain = gain;
        ApplyGain(channel);
        return true;
    }

    int GetSoftwareFormat(int& sampleRate, int& speakerMode) override
    {
        sampleRate = m_SampleRate;
        speakerMode = m_SpeakerMode;
        return kAudioOK;
    }

    int Close() override
    {
        // The threads are joined before the lock is taken: each needs the lock to finish its pass,
        // so joining them while holding it would never return. OpenLoopback does call this under
        // the lock, but before the threads exist.
        StopThreads();
        KitLock lock(*this);
        // Covers a kit that was never initialized and a second Close, such as the destructor's
        // after an explicit one.
        if (m_Device == nullptr)
            return kAudioOK;
        for (ChannelSlot& channel : m_Channels)
        {
            if (channel.active)
                EndChannel(channel);
            // Sources go first, then buffers, filters and effect slots. OpenAL refuses to delete a
            // buffer that is still attached to a source or a slot that a source still sends to.
            if (channel.source != 0)
                alDeleteSources(1, &channel.source);
            alDeleteBuffers(kStreamBufferCount, channel.buffers);
        }
        for (ChannelSlot& channel : m_Channels)
            alDeleteFilters(1, &channel.directFilter);
        m_Channels.clear();
        for (DSPRecord& dsp : m_DSPs)
            DeleteEffect(dsp.effect, dsp.slot);
        // Entry 0 is put back at once, so that id 0 goes on meaning no DSP.
        m_DSPs.assign(1, DSPRecord());
        for (ReverbRecord& reverb : m_Reverbs)
            DeleteEffect(reverb.effect, reverb.slot);
        m_Reverbs.assign(1, ReverbRecord());
        for (SoundRecord& sound : m_Sounds)
        {
            if (sound.buffer != 0)
                alDeleteBuffers(1, &sound.buffer);
        }
        m_Sounds.clear();
        m_SoundLive.clear();
        m_Groups.clear();
        if (m_SDLDevice != 0)
        {
            SDL_CloseAudioDevice(m_SDLDevice);
            m_SDLDevice = 0;
        }
        // A context must not be current when it is destroyed. The mixer and stream threads let go
        // of it as they ended.
        t_ThreadContext.Set(m_SetThreadContext, nullptr);
        alcDestroyContext(m_Context);
        alcCloseDevice(m_Device);
        m_Context = nullptr;
        m_Device = nullptr;
        // After a new Init the DSP clock counts from 0 again, so start frames worked out earlier
        // do not carry over.
        m_Clock64 = 0;
        return kAudioOK;
    }

    // ---- Sounds ------------------------------------------------------------------------

    int CreateSound(const char* nameOrData, uint32_t mode, const AudioCreateSoundInfo* info, AudioSound& sound) override
    {
        sound = AudioSound();
        KitLock lock(*this);
        if (m_Device == nullptr)
            return kAudioErrUninitialized;
        // The caller states the size of the structure it filled in. A different size means another
        // layout, which is refused rather than misread.
        if (info != nullptr && info->size != sizeof(AudioCreateSoundInfo))
            return kAudioErrInvalidParam;
        AudioCreateSoundInfo defaults;
        const AudioCreateSoundInfo& create = info != nullptr ? *info : defaults;

        SoundRecord record;
        record.mode = mode;
        record.userData = create.userData;
        // These three kinds are decoded while they play, all others completely in this call. For a
        // stream opened from data, the decoder below only proves that the data opens and tells its
        // format; PlaySound opens a fresh one.
        record.streams = (mode & (kAudioCreateStream | kAudioCreateCompressedSample | kAudioOpenUser)) != 0;
        // The given size is divided by four to get frames, with a floor of 256: 16384 gives 4096
        // frames, and 1000 is raised to 256.
        if (create.decodeBufferSize != 0)
            record.streamFrames = std::max(256u, create.decodeBufferSize / 4);
        record.openType = create.suggestedSoundType;
        if (mode & kAudioOpenRaw)
            record.openType = kAudioTypeRaw;
        record.raw.channels = create.channels;
        record.raw.sampleRate = create.frequency;
        record.raw.sampleFormat = create.format;

        // Such a sound has no header to read a format from, so the caller must supply the channels
        // and the rate. Its length stays unknown, and its callback is not called before a channel
        // plays it.
        if (mode & kAudioOpenUser)
        {
            if (create.pcmReadCallback == nullptr || create.channels < 1 || create.channels > kAudioMaxDecodedChannels ||
                create.frequency < 1)
                return kAudioErrInvalidParam;
            record.pcmRead = create.pcmReadCallback;
            record.type = kAudioTypeRaw;
            record.channels = create.channels;
            record.sampleRate = create.frequency;
            return AddSound(std::move(record), sound);
        }
        if (mode & kAudioOpenMemory)
        {
            if (nameOrData == nullptr || create.length == 0)
                return kAudioErrInvalidParam;
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(nameOrData);
            record.bytes = std::make_shared<const std::vector<uint8_t>>(bytes, bytes + create.length);
        }
        else if (create.fileCallbacks != nullptr)
        {
            record.fileCallbacks = *create.fileCallbacks;
            record.hasFileCallbacks = true;
            record.fileUserData = create.fileUserData;
        }
        else
        {
            if (nameOrData == nullptr)
                return kAudioErrInvalidParam;
            record.path = nameOrData;
            record.fileOffset = create.fileOffset;
            record.fileLength = create.length;
        }

        std::unique_ptr<AudioDecoder> decoder;
        // The sound has no id yet, so an empty handle goes in. Only the PCM callback branch passes
        // the handle on, and such sounds have already returned above.
        int result = OpenSoundDecoder(record, AudioSound(), decoder);
        if (result != kAudioOK)
            return result;
        record.type = decoder->GetSoundType();
        record.format = decoder->GetSampleFormat();
        record.bits = decoder->GetBitsPerSample();
        record.channels = decoder->GetChannels();
        record.sampleRate = decoder->GetSampleRate();
        record.frames = decoder->GetFrameCount();
        if (!record.streams)
        {
            std::vector<int16_t> samples;
            result = DecodeAll(*decoder, samples, kMaxDecodedFrames);
            // Data that is not ready may decode on a later try, so that answer goes through
            // unchanged; any other failure is reported as damaged data.
            if (result != kAudioOK)
                return result == kAudioErrNotReady ? result : kAudioErrFileBad;
            // The number of frames really decoded replaces the decoder's own count, so later
            // length and range checks match the samples OpenAL holds.
            record.frames = samples.size() / size_t(record.channels);
            alGenBuffers(1, &record.buffer);
            alBufferData(record.buffer, record.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples.data(),
                         ALsizei(samples.size() * sizeof(int16_t)), record.sampleRate);
            if (alGetError() != AL_NO_ERROR)
            {
                // The record is dropped on this path, so the buffer has to be given back here.
                alDeleteBuffers(1, &record.buffer);
                return kAudioErrMemory;
            }
        }
        return AddSound(std::move(record), sound);
    }

    // Finds the first free slot, sets up its fields, loads the source and starts it unless it is
    // to begin paused. The slot becomes active only after the stream's decoder has opened, so a
    // failed open leaves it free and the handle empty.
    int PlaySound(AudioSound sound, bool paused, AudioChannel& handle) override
    {
        handle = AudioChannel();
        return WithSound(sound, [&](SoundRecord& record) -> int {
            uint32_t slot = 0;
            while (slot < m_Channels.size() && m_Channels[slot].active)
                ++slot;
            if (slot == m_Channels.size())
                return kAudioErrChannelAlloc;
            ChannelSlot& channel = m_Channels[slot];
            if (record.streams)
            {
                // A stream reads through one cursor: it plays on one channel at a time.
                if (!(record.mode & kAudioCreateCompressedSample))
                    StopChannelsOf(sound.id);
                // The decoder must be in place before ApplyMode runs: LoopsInSource takes a
                // missing decoder to mean that OpenAL can loop the buffer by itself.
                int result = OpenSoundDecoder(record, sound, channel.decoder);
                if (result != kAudioOK)
                    return result;
            }
            channel.active = true;
            channel.sound = sound.id;
            channel.mode = record.mode;
            channel.paused = paused;
            channel.started = false;
            // The current frame means it may start right away. A caller that wants a later frame
            // plays the sound paused, sets the delay and then unpauses.
            channel.startClock = m_Clock64;
            channel.userData = nullptr;
            channel.volume = 1.0f;
            channel.rolloffGain = 1.0f;
            channel.pan = 0.0f;
            channel.frequency = float(record.sampleRate);
            channel.mute = false;
            channel.priority = 128;
            channel.group = m_MasterGroup;
            channel.position = channel.velocity = AudioVector();
            channel.dopplerLevel = channel.panLevel = 1.0f;
            channel.appliedGain = -1.0f;
            channel.spread = channel.radiusPerDistance = 0.0f;
            channel.coneInside = channel.coneOutside = 360.0f;
            channel.coneOutsideVolume = 1.0f;
            channel.coneOrientation = AudioVector();
            channel.decoderEnded = false;
            channel.framesUnqueued = 0;
            channel.sendsKnown = false; // as the slot's last channel left them
            // OpenAL refuses a new buffer on a source that is playing or paused. Rewinding puts it
            // back in its initial state and its offset at the beginning.
            alSourceRewind(channel.source);
            // A stream gets no fixed buffer; its samples are queued by RefillStream below.
            alSourcei(channel.source, AL_BUFFER, record.streams ? 0 : ALint(record.buffer));
            alSourcef(channel.source, AL_PITCH, 1.0f);
            ApplyMode(channel);
            ApplyGain(channel);
            ApplyRouting(channel);
            // The queue is filled before the start, because a source played with nothing queued
            // stops at once.
            if (record.streams)
                RefillStream(channel);
            if (!paused)
                StartChannel(channel);
            handle = AudioChannel{slot, channel.generation};
            m_StreamWake.notify_one();
            return kAudioOK;
        });
    }

    int SoundSetMode(AudioSound sound, uint32_t mode) override
    {
        // Only the groups of bits the new mode names change: setting loop off
        // keeps a sound 3D.
        return WithSound(sound, [&](SoundRecord& record) -> int {
            record.mode = ChangedMode(record.mode, mode);
            return kAudioOK;
        });
    }

    int SoundGetFormat(AudioSound sound, int& type, int& format, int& channels, int& bits) override
    {
        return WithSound(sound, [&](SoundRecord& record) -> int {
            type = record.type;
            format = record.format;
            channels = record.channels;
            bits = record.bits;
            return kAudioOK;
        });
    }

    int SoundGetDefaults(AudioSound sound, float& frequency) override
    {
        return WithSound(sound, [&](SoundRecord& record) -> int {
            frequency = float(record.sampleRate);
            return kAudioOK;
        });
    }

    int SoundGetLength(AudioSound sound, unsigned& length, AudioTimeUnit unit) override
    {
        return WithSound(sound, [&](SoundRecord& record) -> int {
            return FramesToUnit(record.frames, record, unit, length);
        });
    }

    int SoundSetUserData(AudioSound sound, void* userData) override
    {
        return WithSound(sound, [&](SoundRecord& record) -> int {
            record.userData = userData;
            return kAudioOK;
        });
    }

    int SoundGetUserData(AudioSound sound, void*& userData) override
    {
        return WithSound(sound, [&](SoundRecord& record) -> int {
            userData = record.userData;
            return kAudioOK;
        });
    }

    int ReleaseSound(AudioSound sound) override
    {
        return WithSound(sound, [&](SoundRecord& record) -> int {
            // Channels are ended first for two reasons: OpenAL refuses to delete a buffer still
            // attached to a source, and the code that refills or measures a channel counts on its
            // sound being live.
            StopChannelsOf(sound.id);
            if (record.buffer != 0)
                alDeleteBuffers(1, &record.buffer);
            record = SoundRecord();
            // The place is free again. AddSound fills free places before it grows the list, so
            // this id can later name another sound.
            m_SoundLive[sound.id - 1] = false;
            return kAudioOK;
        });
    }

    // ---- Channels ----------------------------------------------------------------------

    int ChannelSetPaused(AudioChannel handle, bool paused) override
    {
        return WithChannel(handle, [&](ChannelSlot& channel) -> int {
            // Repeating the present state must do nothing: asking OpenAL to play a source that
            // already plays would restart it from the beginning.
            if (channel.paused == paused)
                return kAudioOK;
            // Unpausing has three outcomes: a started source resumes where it stood, a channel
            // whose start frame has come starts now, and one with a later start frame is left for
            // RenderLocked to start.
            channel.paused = paused;
            if (paused)
            {
                if (channel.started)
                    alSourcePause(channel.source);
            }
            else if (channel.started)
                alSourcePlay(channel.source);
            else if (channel.startClock <= m_Clock64)
                StartChannel(channel);
            return kAudioOK;
        });
    }

    int ChannelGetPaused(AudioChannel handle, bool& paused) override
    {
        return WithChannel(handle, [&](ChannelSlot& channel) -> int {
            paused = channel.paused;
            return kAudioOK;
        });
    }

    int ChannelStop(AudioChannel handle) override
    {
        return WithChannel(handle, [&](ChannelSlot& channel) -> int {
            EndChannel(channel);
            return kAudioOK;
        });
    }

    int ChannelIsPlaying(AudioChannel handle, bool& playing) override
    {
        playing = false;
        return WithChannel(handle, [&](ChannelSlot& channel) -> int {
            playing = true; // paused and waiting channels count as playing until they end
            return kAudioOK;
        });
    }

    int ChannelSetUserData(AudioChannel handle, void* userData) override
    {
        return WithChannel(handle, [&](ChannelSlot& channel) -> int {
            channel.userData = userData;
            return kAudioOK;
        });
    }

    int ChannelGetUserData(AudioChannel handle, void*& userData) override
    {
        return WithChannel(handle, [&](ChannelSlot& channel) -> int {
            userData = channel.userData;
            return kAudioOK;
        });
    }

    int ChannelSetMode(AudioChannel handle, uint32_t mode) override
    {
        return WithChannel(handle, [&](ChannelSlot& channel) -> int {
            channel.mode = ChangedMode(channel.mode, mode);
            ApplyMode(channel);
            // The roll-off gain counts only for 3D channels, so switching between 2D and 3D can
            // change the gain.
            ApplyGain(channel);
            return kAudioOK;
        });
    }

    int ChannelSetVolume(AudioChannel handle, float volume) override
    {
        return WithFiniteChannel(handle, volume, [&](ChannelSlot& channel) {
            channel.volume = std::max(0.0f, volume);
            ApplyGain(channel);
        });
    }

    int ChannelSetFrequency(AudioChannel handle, float frequency) override
    {
        return WithFiniteChannel(handle, frequency, [&](ChannelSlot& channel) {
            channel.frequency = frequency;
            SoundRecord* record = FindSound(AudioSound{channel.sound});
            // OpenAL wants a ratio, not a rate: 22050 on a sound of 44100 Hz gives 0.5, half speed
            // and an octave down.
            float pitch = record != nullptr && record->sampleRate > 0 ? frequency / float(record->sampleRate) : 1.0f;
            // OpenAL plays forwards only: a stopped or reversed rate holds the
            // channel nearly still and silent.
            alSourcef(channel.source, AL_PITCH, std::max(pitch, 1.0f / 1024.0f));
            // ApplyGain mutes a channel whose frequency is 0 or less, so the gain has to follow
            // each frequency change in both directions.
            ApplyGain(channel);
        });
    }

    int ChannelSetPan(AudioChannel handle, float pan) override
    {
        return WithFiniteChannel(handle, pan, [&](ChannelSlot& channel) {
            channel.pan = std::clamp(pan, -1.0f, 1.0f);
            // For a 2D channel this places the source again at once; for a 3D one it marks the
            // placement dirty, because pan counts there when the pan level is below 1.
            ApplyMode(channel);
        });
    }

    int ChannelSetMute(AudioChannel handle, bool mute) override
    {
        return WithChannel(handle, [&](ChannelSlot& channel) -> int {
            channel.mute = mute;
            ApplyGain(channel);
            return kAudioOK;
        });
    }

    int ChannelSetPriority(AudioChannel handle, int priority) override
    {
        return WithChannel(handle, [&](ChannelSlot& channel) -> int {
            if (priority < 0 || priority > 256)
                return kAudioErrInvalidParam;
            channel.priority = priority;
            return kAudioOK;
        });
    }

    int ChannelSetDelay(AudioChannel handle, uint32_t high, uint32_t low) override
    {
        return WithChannel(handle, [&](ChannelSlot& channel) -> int {
            // A start frame on the DSP clock, not a length of time. Once the channel has started
            // the call changes nothing, so it has to come while the channel is still paused or
            // waiting.
            if (!channel.started)
                channel.startClock = uint64_t(high) << 32 | low;
            return kAudioOK;
        });
    }

    int ChannelGetPosition(AudioChannel handle, unsigned& position, AudioTimeUnit unit) override
    {
        position = 0;
        return WithChannel(handle, [&](ChannelSlot& channel) -> int {
            ALint offset = 0;
            // For a queue, OpenAL counts this offset from the first buffer still queued, so the
            // frames of buffers already taken back must be added. Three buffers of 4096 frames
            // taken back and an offset of 100 give 12388.
            alGetSourcei(channel.source, AL_SAMPLE_OFFSET, &offset);
            uint64_t frames = channel.framesUnqueued + uint64_t(std::max(offset, 0));
            // Never null for an active channel, because ReleaseSound ends the channels of a sound
            // before it frees the record.
            SoundRecord& record = *FindSound(AudioSound{channel.sound});
            // A looped stream goes on counting across its rounds: frame 12388 of a 10000-frame
            // sound is frame 2388 of its second round.
            if (record.frames != 0 && (channel.mode & kAudioLoopNormal))
                frames %= record.frames;
            return FramesToUnit(frames, record, unit, position);
        });
    }

    int ChannelSetPosition(AudioChannel handle, unsigned position, AudioTimeUnit unit) override
    {
        return WithChannel(handle, [&](ChannelSlot& channel) -> int {
            SoundRecord& record = *FindSound(AudioSound{channel.sound});
            // Milliseconds are multiplied in 64 bits before the division, so nothing overflows or
            // is rounded early: 1500 ms at 44100 Hz is frame 66150.
            uint64_t frame = unit == kAudioTimeMilliseconds ? uint64_t(position) * unsigned(record.sampleRate) / 1000
                             : unit == kAudioTimePCMFrames ? position
                                                           : position / (2u * unsigned(record.channels));
            if (record.frames != 0 && frame >= record.frames)
                return kAudioErrInvalidParam;
            if (channel.decoder == nullptr)
            {
                // OpenAL moves a playing source at once and keeps the offset for the next play of
                // one that is not playing, so this also works before the start.
                alSourcei(channel.source, AL_SAMPLE_OFFSET, ALint(frame));
                return kAudioOK;
            }
            // The seek comes first: if it fails, the queue and the playing source are still
            // untouched.
            int result = channel.decoder->SeekToFrame(frame);
            if (result != kAudioOK)
                return result;
            // Remembered before the stop. What is queued belongs to the old position, so the
            // source is stopped, emptied, filled again and restarted only if it was running; a
            // paused or waiting channel stays silent.
            bool wasPlaying = channel.started && !channel.paused;
            alSourceStop(channel.source);
            UnqueueAll(channel);
            // With the queue empty OpenAL's offset starts over at 0, so the target frame becomes
            // the new base for ChannelGetPosition.
            channel.framesUnqueued = frame;
            channel.decoderEnded = false;
            RefillStream(channel);
            if (wasPlaying)
                alSourcePlay(channel.source);
            return kAudioOK;
        });
    }

    int ChannelSet3DAttributes(AudioChannel handle, const AudioVector& position, const AudioVector& velocity) override
    {
        return WithChannel(handle, [&](ChannelSlot& channel) -> int {
            if (!IsFinite(position) || !IsFinite(velocity))
                return kAudioErrInvalidParam;
            if (SameVector(channel.position, position) && SameVector(channel.velocity, velocity))
                return kAudioOK;
            channel.position = position;
            channel.velocity = velocity;
            // A 2D channel only keeps the values. If it is switched to 3D later, ApplyMode marks
            // it for placement and they take effect then.
            channel.placementDirty = (channel.mode & kAudio3D) != 0;
            return kAudioOK;
        });
    }

    int ChannelSet3DMinMaxDistance(AudioChannel handle, float minDistance, float maxDistance) override
    {
        return WithChannel(handle, [&](ChannelSlot& channel) -> int {
            if (!IsFinite(minDistance) || !IsFinite(maxDistance) || minDistance < 0 || maxDistance < minDistance)
                return kAudioErrInvalidParam;
            channel.minDistance = minDistance;
            channel.maxDistance = maxDistance;
            return kAudioOK;
        });
    }

    int ChannelSetChannelGroup(AudioChannel handle, AudioChannelGroup group) override
    {
        KitLock lock(*this);
        ChannelSlot* channel = FindChannel(handle);
        if (channel == nullptr || FindGroup(group) == nullptr)
            return kAudioErrInvalidHandle;
        channel->group = group.id;
        // A group brings its own volume and DSP chain, so both are applied at once rather than at
        // the next render.
        ApplyGain(*channel);
        ApplyRouting(*channel);
        return kAudioOK;
    }

    // ---- Channel groups -----------------------------------------------------------------

    int ChannelGroupAddGroup(AudioChannelGroup parent, AudioChannelGroup child) override
    {
        KitLock lock(*this);
        if (FindGroup(parent) == nullptr || FindGroup(child) == nullptr || child.id == m_MasterGroup)
            return kAudioErrInvalidHandle;
        // Walks from the new parent up to the root. If the child turns up on the way, it is an
        // ancestor of that parent, or the parent itself, and the link would close a ring that the
        // walks for gain and routing could not leave by reaching 0.
        for (uint32_t id = parent.id; id != 0; id = m_Groups[id].parent)
        {
            if (id == child.id)
                return kAudioErrInvalidParam; // would make a cycle
        }
        m_Groups[child.id].parent = parent.id;
        // The new volumes are applied at once, while filters and sends wait until the next render
        // finds the child's branch marked.
        ApplyAllGains();
        MarkRoutingDirty(child.id);
        return kAudioOK;
    }

    int ChannelGroupSetVolume(AudioChannelGroup group, float volume) override
    {
        KitLock lock(*this);
        GroupRecord* record = FindGroup(group);
        if (record == nullptr)
            return kAudioErrInvalidHandle;
        if (!IsFinite(volume))
            return kAudioErrInvalidParam;
        record->volume = std::max(0.0f, volume);
        ApplyAllGains();
        return kAudioOK;
    }

    int ChannelGroupGetVolume(AudioChannelGroup group, float& volume) override
    {
        KitLock lock(*this);
        GroupRecord* record = FindGroup(group);
        if (record == nullptr)
            return kAudioErrInvalidHandle;
        volume = record->volume;
        return kAudioOK;
    }

    int ReleaseChannelGroup(AudioChannelGroup group) override
    {
        KitLock lock(*this);
        GroupRecord* record = FindGroup(group);
        if (record == nullptr || group.id == m_MasterGroup)
            return kAudioErrInvalidHandle;
        // Its channels and groups fall back to the master group.
        for (GroupRecord& other : m_Groups)
        {
            if (other.parent == group.id)
                other.parent = m_MasterGroup;
        }
        for (ChannelSlot& channel : m_Channels)
        {
            if (channel.group == group.id)
                channel.group = m_MasterGroup;
        }
        // The group's DSPs are not released with it. They only lose their chain and can be added
        // to another group.
        for (uint32_t dsp : record->dsps)
            m_DSPs[dsp].group = 0;
        *record = GroupRecord();
        ApplyAllGains();
        // The channels now hang from the master group directly, so marking that group is what
        // makes them drop the released group's filters and sends.
        MarkRoutingDirty(m_MasterGroup);
        return kAudioOK;
    }

    int ChannelGetPriority(AudioChannel handle, int& priority) override
    {
        return WithChannel(handle, [&](ChannelSlot& channel) -> int {
            priority = channel.priority;
            return kAudioOK;
        });
    }

    int ChannelGetPan(AudioChannel handle, float& pan) override
    {
        return WithChannel(handle, [&](ChannelSlot& channel) -> int {
            pan = channel.pan;
            return kAudioOK;
        });
    }

    int ChannelGet3DMinMaxDistance(AudioChannel handle, float& minDistance, float& maxDistance) override
    {
        return WithChannel(handle, [&](ChannelSlot& channel) -> int {
            minDistance = channel.minDistance;
            maxDistance = channel.maxDistance;
            return kAudioOK;
        });
    }

    int ChannelSet3DDopplerLevel(AudioChannel handle, float level) override
    {
        return WithFiniteChannel(handle, level, [&](ChannelSlot& channel) {
            SetPlacementValue(channel, channel.dopplerLevel, std::clamp(level, 0.0f, 5.0f));
        });
    }

    int ChannelGet3DDopplerLevel(AudioChannel handle, float& level) override
    {
        return WithChannel(handle, [&](ChannelSlot& channel) -> int {
            level = channel.dopplerLevel;
            return kAudioOK;
        });
    }

    int ChannelSet3DPanLevel(AudioChannel handle, float level) override
    {
        return WithFiniteChannel(handle, level, [&](ChannelSlot& channel) {
            SetPlacementValue(channel, channel.panLevel, std::clamp(level, 0.0f, 1.0f));
        });
    }

    int ChannelSet3DSpread(AudioChannel handle, float degrees) override
    {
        return WithFiniteChannel(handle, degrees, [&](ChannelSlot& channel) {
            SetSpread(channel, degrees);
        });
    }

    // Cones are kept and answered; OpenAL's cone is left full, as the engine's always is.
    int ChannelSet3DConeSettings(AudioChannel handle, float insideAngle, float outsideAngle, float outsideVolume) override
    {
        return WithChannel(handle, [&](ChannelSlot& channel) -> int {
            if (!IsFinite(insideAngle) || !IsFinite(outsideAngle) || !IsFinite(outsideVolume) || insideAngle < 0 ||
                outsideAngle < insideAngle || outsideAngle > 360.0f || outsideVolume < 0 || outsideVolume > 1)
                return kAudioErrInvalidParam;
            channel.coneInside = insideAngle;
            channel.coneOutside = outsideAngle;
            channel.coneOutsideVolume = outsideVolume;
            return kAudioOK;
        });
    }

    int ChannelGet3DConeSettings(AudioChannel handle, float& insideAngle, float& outsideAngle, float& outsideVolume) override
    {
        return WithChannel(handle, [&](ChannelSlot& channel) -> int {
            insideAngle = channel.coneInside;
            outsideAngle = channel.coneOutside;
            outsideVolume = channel.coneOutsideVolume;
            return kAudioOK;
        });
    }

    int ChannelSet3DConeOrientation(AudioChannel handle, const AudioVector& orientation) override
    {
        return WithChannel(handle, [&](ChannelSlot& channel) -> int {
            if (!IsFinite(orientation))
                return kAudioErrInvalidParam;
            channel.coneOrientation = orientation;
            return kAudioOK;
        });
    }

    // One lock and one lookup for a frame's placement; each field changes
    // the channel only when it differs (a still channel costs a compare).
    int ChannelSet3DPlacement(AudioChannel handle, const AudioChannelPlacement& placement, bool& paused) override
    {
        paused = false;
        return WithChannel(handle, [&](ChannelSlot& channel) -> int {
            // Reported even when the rest is skipped below, so the caller learns the pause state
            // without a second call.
            paused = channel.paused;
            const uint32_t fields = placement.fields;
            if (paused && (fields & kAudioPlaceUnlessPaused))
                return kAudioOK;
            // One bad value does not stop the others: each part that passes its check is applied,
            // and the call still answers with an error.
            int result = kAudioOK;
            if (fields & kAudioPlaceConeOrientation)
            {
                if (IsFinite(placement.coneOrientation))
                    channel.coneOrientation = placement.coneOrientation;
                else
                    result = kAudioErrInvalidParam;
            }
            if (!IsFinite(placement.position) || !IsFinite(placement.velocity))
                result = kAudioErrInvalidParam;
            else if (!SameVector(channel.position, placement.position) ||
                     !SameVector(channel.velocity, placement.velocity))
            {
                channel.position = placement.position;
                channel.velocity = placement.velocity;
                channel.placementDirty = (channel.mode & kAudio3D) != 0;
            }
            if (fields & kAudioPlacePanLevel)
            {
                if (IsFinite(placement.panLevel))
                    SetPlacementValue(channel, channel.panLevel, std::clamp(placement.panLevel, 0.0f, 1.0f));
                else
                    result = kAudioErrInvalidParam;
            }
            if (fields & kAudioPlaceSpread)
            {
                if (IsFinite(placement.spread))
                    SetSpread(channel, placement.spread);
                else
                    result = kAudioErrInvalidParam;
            }
            if (fields & kAudioPlaceDSPParameter)
            {
                const int answer = SetDSPParameter(placement.dsp, placement.dspParameter, placement.dspValue);
                // An error from an earlier part is kept; the parameter's own answer counts only
                // when all before it went well.
                result = result != kAudioOK ? result : answer;
            }
            return result;
        });
    }

    int ChannelGroupAddDSP(AudioChannelGroup group, AudioDSP handle) override
    {
        KitLock lock(*this);
        DSPRecord* dsp = FindDSP(handle);
        if (FindGroup(group) == nullptr || dsp == nullptr)
            return kAudioErrInvalidHandle;
        // A DSP sits in one chain at most, so it leaves the old one first. Adding it again to the
        // same group moves it to the end of the chain.
        DetachDSP(*dsp, handle.id);
        dsp->group = group.id;
        m_Groups[group.id].dsps.push_back(handle.id);
        MarkRoutingDirty(group.id);
        return kAudioOK;
    }

    // ---- DSPs --------------------------------------------------------------------------

    int CreateDSPByType(int type, AudioDSP& handle) override
    {
        handle = AudioDSP();
        KitLock lock(*this);
        if (m_Device == nullptr)
            return kAudioErrUninitialized;
        // A parameter count of 0 is how an unknown type shows itself.
        if (audiokit::DSPParameterCount(type) == 0)
            return kAudioErrInvalidParam;
        DSPRecord dsp;
        dsp.live = true;
        dsp.type = type;
        audiokit::DefaultDSPParameters(type, dsp.parameters);
        if (audiokit::IsEffectDSP(type))
        {
            if (!MakeEffect(audiokit::EffectTypeFor(type), dsp.effect, dsp.slot))
                return kAudioErrMemory;
            // Loaded before it is attached, because the slot takes a copy of the effect as it is
            // at that moment.
            audiokit::LoadEffect(dsp.effect, type, dsp.parameters);
            alAuxiliaryEffectSloti(dsp.slot, AL_EFFECTSLOT_EFFECT, ALint(dsp.effect));
            ApplySlotGain(dsp);
        }
        // Released ids are filled before the list grows. The search starts at 1, as 0 stands for
        // no DSP.
        size_t id = 1;
        while (id < m_DSPs.size() && m_DSPs[id].live)
            ++id;
        if (id == m_DSPs.size())
            m_DSPs.emplace_back();
        m_DSPs[id] = dsp;
        handle.id = uint32_t(id);
        return kAudioOK;
    }

    int DSPSetParameter(AudioDSP handle, int index, float value) override
    {
        KitLock lock(*this);
        return SetDSPParameter(handle, index, value);
    }

    int DSPGetParameter(AudioDSP handle, int index, float& value) override
    {
        KitLock lock(*this);
        DSPRecord* dsp = FindDSP(handle);
        if (dsp == nullptr)
            return kAudioErrInvalidHandle;
        if (index < 0 || index >= audiokit::DSPParameterCount(dsp->type))
            return kAudioErrInvalidParam;
        value = dsp->parameters[index];
        return kAudioOK;
    }

    int DSPSetBypass(AudioDSP handle, bool bypass) override
    {
        KitLock lock(*this);
        DSPRecord* dsp = FindDSP(handle);
        if (dsp == nullptr)
            return kAudioErrInvalidHandle;
        dsp->bypass = bypass;
        // Bypass works on both paths: an effect's slot goes silent here, and the next routing pass
        // leaves the DSP's filter part and its send out.
        ApplySlotGain(*dsp);
        MarkRoutingDirty(dsp->group);
        return kAudioOK;
    }

    int DSPGetBypass(AudioDSP handle, bool& bypass) override
    {
        KitLock lock(*this);
        DSPRecord* dsp = FindDSP(handle);
        if (dsp == nullptr)
            return kAudioErrInvalidHandle;
        bypass = dsp->bypass;
        return kAudioOK;
    }

    int DSPRemove(AudioDSP handle) override
    {
        KitLock lock(*this);
        DSPRecord* dsp = FindDSP(handle);
        if (dsp == nullptr)
            return kAudioErrInvalidHandle;
        DetachDSP(*dsp, handle.id);
        return kAudioOK;
    }

    int ReleaseDSP(AudioDSP handle) override
    {
        KitLock lock(*this);
        DSPRecord* dsp = FindDSP(handle);
        if (dsp == nullptr)
            return kAudioErrInvalidHandle;
        DetachDSP(*dsp, handle.id);
        // Channels may still send to its slot until they are routed again.
        ApplyAllRouting();
        DeleteEffect(dsp->effect, dsp->slot);
        *dsp = DSPRecord();
        return kAudioOK;
    }

    // ---- Reverbs ------------------------------------------------------------------------

    int CreateReverb(AudioReverb& handle) override
    {
        handle = AudioReverb();
        KitLock lock(*this);
        if (m_Device == nullptr)
            return kAudioErrUninitialized;
        ReverbRecord reverb;
        if (!MakeEffect(AL_EFFECT_EAXREVERB, reverb.effect, reverb.slot))
            return kAudioErrMemory;
        reverb.live = true;
        audiokit::LoadReverbEffect(reverb.effect, AudioReverbProperties());
        alAuxiliaryEffectSloti(reverb.slot, AL_EFFECTSLOT_EFFECT, ALint(reverb.effect));
        size_t id = 1;
        while (id < m_Reverbs.size() && m_Reverbs[id].live)
            ++id;
        if (id == m_Reverbs.size())
            m_Reverbs.emplace_back();
        m_Reverbs[id] = reverb;
        handle.id = uint32_t(id);
        // A new slot starts at full gain in OpenAL. The reverb is not active yet, so this brings
        // its slot down to 0.
        ApplyReverbWeights();
        return kAudioOK;
    }

    int ReverbSetActive(AudioReverb handle, bool active) override
    {
        KitLock lock(*this);
        ReverbRecord* reverb = FindReverb(handle);
        if (reverb == nullptr)
            return kAudioErrInvalidHandle;
        reverb->active = active;
        ApplyReverbWeights();
        // Works because each group's parents lead up to the master group, so its mark reaches all
        // channels.
        MarkRoutingDirty(m_MasterGroup); // every channel sends to the active reverbs
        return kAudioOK;
    }

    int ReverbSet3DAttributes(AudioReverb handle, const AudioVector& position, float minDistance, float maxDistance) override
    {
        KitLock lock(*this);
        ReverbRecord* reverb = FindReverb(handle);
        if (reverb == nullptr)
            return kAudioErrInvalidHandle;
        if (!IsFinite(position) || !IsFinite(minDistance) || !IsFinite(maxDistance) || minDistance < 0 ||
            maxDistance < minDistance)
            return kAudioErrInvalidParam;
        reverb->position = position;
        reverb->minDistance = minDistance;
        reverb->maxDistance = maxDistance;
        ApplyReverbWeights();
        return kAudioOK;
    }

    int ReverbSetProperties(AudioReverb handle, const AudioReverbProperties& properties) override
    {
        KitLock lock(*this);
        ReverbRecord* reverb = FindReverb(handle);
        if (reverb == nullptr)
            return kAudioErrInvalidHandle;
        if (!IsFinite(properties))
            return kAudioErrInvalidParam;
        audiokit::LoadReverbEffect(reverb->effect, properties);
        alAuxiliaryEffectSloti(reverb->slot, AL_EFFECTSLOT_EFFECT, ALint(reverb->effect));
        return kAudioOK;
    }

    int ReleaseReverb(AudioReverb handle) override
    {
        KitLock lock(*this);
        ReverbRecord* reverb = FindReverb(handle);
        if (reverb == nullptr)
            return kAudioErrInvalidHandle;
        // Made inactive first, so that the routing pass below leaves its slot out. Only when no
        // source sends to a slot does OpenAL let it be deleted.
        reverb->active = false;
        ApplyAllRouting();
        DeleteEffect(reverb->effect, reverb->slot);
        *reverb = ReverbRecord();
        return kAudioOK;
    }

    // ---- Mixing -------------------------------------------------------------------------

    int RenderFrames(float* out, unsigned frames) override
    {
        KitLock lock(*this);
        if (m_Device == nullptr)
            return kAudioErrUninitialized;
        // The caller's buffer must hold frames times GetOutputChannels() floats, interleaved.
        RenderLocked(out, frames);
        m_StreamWake.notify_one();
        return kAudioOK;
    }

    int GetOutputChannels() const override { return LayoutForSpeakerMode(m_SpeakerMode).count; }

private:
    friend class KitLock;

    // ---- Device and threads ---------------------------------------------------------------

    int OpenLoopback(int maxChannels)
    {
        // The loopback device and thread contexts are extensions, so their functions are looked up
        // at run time. If one is missing, nothing has been opened yet and the call can simply
        // return.
        auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        m_Render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        m_SetThreadContext = reinterpret_cast<PFNALCSETTHREADCONTEXTPROC>(alcGetProcAddress(nullptr, "alcSetThreadContext"));
        if (openLoopback == nullptr || m_Render == nullptr || m_SetThreadContext == nullptr)
            return kAudioErrOutputInit;
        m_Device = openLoopback(nullptr);
        if (m_Device == nullptr)
            return kAudioErrOutputInit;
        // The source counts ask for enough voices for all slots, mono or stereo. HRTF is turned
        // off so that the output keeps the speaker layout asked for, and the list ends with 0.
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, LayoutForSpeakerMode(m_SpeakerMode).channels,
                                     ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                     ALC_FREQUENCY, m_SampleRate,
                                     ALC_MONO_SOURCES, maxChannels,
                                     ALC_STEREO_SOURCES, maxChannels,
                                     ALC_HRTF_SOFT, ALC_FALSE,
                                     ALC_MAX_AUXILIARY_SENDS, kRequestedSends,
                                     0};
        m_Context = alcCreateContext(m_Device, attributes);
        if (m_Context == nullptr)
        {
            alcCloseDevice(m_Device);
            m_Device = nullptr;
            return kAudioErrOutputInit;
        }
        t_ThreadContext.Set(m_SetThreadContext, m_Context);
        // Distance attenuation is the roll-off callback's.
        alDistanceModel(AL_NONE);
        ALCint sends = 0;
        alcGetIntegerv(m_Device, ALC_MAX_AUXILIARY_SENDS, 1, &sends);
        // The device may grant fewer sends than requested. The routing code uses this number,
        // which never exceeds the size of its send arrays.
        m_MaxSends = std::max(0, std::min(sends, kRequestedSends));
        // Built at its full size because a slot owns a decoder and cannot be copied. It is not
        // resized before Close, so references to slots stay valid, also across callbacks.
        m_Channels = std::vector<ChannelSlot>(size_t(maxChannels));
        for (ChannelSlot& channel : m_Channels)
        {
            alGenSources(1, &channel.source);
            alGenBuffers(kStreamBufferCount, channel.buffers);
            alGenFilters(1, &channel.directFilter);
        }
        m_DSPs.assign(1, DSPRecord()); // id 0 is no DSP
        m_Reverbs.assign(1, ReverbRecord());
        // A single check covers all the objects generated above. Close then frees those that were
        // made; deleting the name 0 does nothing.
        if (alGetError() != AL_NO_ERROR)
        {
            Close();
            return kAudioErrOutputInit;
        }
        return kAudioOK;
    }

    // SDL2's device when there is one and no-sound was not asked for.
    void OpenOutput()
    {
        if (m_Options.output == kAudioOutputManual || m_NoSound)
            return;
        int count = 0;
        GetNumDrivers(count);
        if (count == 0)
            return;
        SDL_AudioSpec wanted = {};
        wanted.freq = m_SampleRate;
        wanted.format = AUDIO_F32SYS;
        wanted.channels = Uint8(GetOutputChannels());
        wanted.samples = Uint16(std::min(m_BlockFrames, 16384u));
        SDL_AudioSpec obtained = {};
        // The last argument allows no changes to the wanted format, so SDL converts where the
        // hardware differs and blocks can be queued as rendered. If opening fails, the id is 0 and
        // the mixer paces itself by the clock.
        m_SDLDevice = SDL_OpenAudioDevice(SDL_GetAudioDeviceName(m_Driver, 0), 0, &wanted, &obtained, 0);
        if (m_SDLDevice != 0)
            SDL_PauseAudioDevice(m_SDLDevice, 0);
    }

    void StartThreads()
    {
        m_Quit = false;
        // The stream thread runs with manual output as well. Only the mixer thread is left out
        // there, because the owner calls RenderFrames.
        m_StreamThread = std::thread([this] { StreamThreadMain(); });
        if (m_Options.output == kAudioOutputAutomatic)
            m_MixerThread = std::thread([this] { MixerThreadMain(); });
    }

    void StopThreads()
    {
        {
            // The flag is set under the lock. The stream thread tests it and goes to sleep without
            // letting go of the lock in between, so the wake-up below cannot fall into that gap
            // and be lost.
            std::lock_guard<std::recursive_mutex> guard(m_Lock);
            m_Quit = true;
        }
        m_StreamWake.notify_all();
        if (m_MixerThread.joinable())
            m_MixerThread.join();
        if (m_StreamThread.joinable())
            m_StreamThread.join();
    }

    void MixerThreadMain()
    {
        const int outputChannels = GetOutputChannels();
        std::vector<float> block(size_t(m_BlockFrames) * outputChannels);
        // The length of a block, rounded down: 1024 frames at 44100 Hz are 23219 microseconds.
        const uint64_t blockMicroseconds = uint64_t(m_BlockFrames) * 1000000u / uint64_t(m_SampleRate);
        uint64_t deadline = m_Clock->NowMicroseconds();
        while (!m_Quit.load())
        {
            {
                KitLock lock(*this);
                RenderLocked(block.data(), m_BlockFrames);
            }
            // Sent after the inner scope has released the lock, so the woken stream thread can
            // take it straight away.
            m_StreamWake.notify_one();
            if (m_SDLDevice != 0)
            {
                SDL_QueueAudio(m_SDLDevice, block.data(), Uint32(block.size() * sizeof(float)));
                // Keep the device's queue a few blocks deep; the clock paces the rest.
                const Uint32 limit = Uint32(block.size() * sizeof(float)) * Uint32(m_BlockCount);
                // A stereo block of 1024 frames is 8192 bytes, so four blocks allow 32768 bytes,
                // about 93 ms at 44.1 kHz. Above that the thread looks again every half block, and
                // a stop request ends the wait.
                while (!m_Quit.load() && SDL_GetQueuedAudioSize(m_SDLDevice) > limit)
                    m_Clock->WaitUntilMicroseconds(m_Clock->NowMicroseconds() + blockMicroseconds / 2);
            }
            else
            {
                // The deadline grows by a fixed step instead of starting from the current time, so
                // late wake-ups do not add up over many blocks.
                deadline += blockMicroseconds;
                m_Clock->WaitUntilMicroseconds(deadline);
            }
        }
        // The context still exists here, because Close joins this thread before destroying it.
        t_ThreadContext.Set(m_SetThreadContext, nullptr);
    }

    void StreamThreadMain()
    {
        // Takes the mutex itself rather than a KitLock, since the wait below must be able to
        // release it. That is also why the context is made current by hand.
        std::unique_lock<std::recursive_mutex> guard(m_Lock);
        while (!m_Quit.load())
        {
            MakeCurrent();
            for (ChannelSlot& channel : m_Channels)
            {
                if (channel.active && channel.decoder != nullptr)
                    RefillStream(channel);
            }
            // Sleeping releases the lock; waking takes it again. A wake-up without cause is
            // harmless, as the pass then finds the queues full.
            m_StreamWake.wait(guard);
        }
        t_ThreadContext.Set(m_SetThreadContext, nullptr);
    }

    // ---- Rendering --------------------------------------------------------------------------

    void RenderLocked(float* out, unsigned frames)
    {
        const int outputChannels = GetOutputChannels();
        // Routing and placement are brought up to date before the first piece, so changes made
        // since the last render are heard from its first frame.
        if (m_RoutingDirty)
            ApplyDirtyRouting();
        FlushPlacement();
        while (frames > 0)
        {
            // Done before each piece, so a channel whose frame was the end of the last piece
            // starts exactly at the beginning of this one.
            StartDueChannels();
            uint64_t piece = std::min(frames, m_BlockFrames);
            for (const ChannelSlot& channel : m_Channels)
            {
                // Cuts the piece at the nearest waiting start. With the clock at 1000, a block of
                // 1024 and a channel due at 1300, the first piece is 300 frames; the channel then
                // starts and the other 724 follow.
                if (channel.active && !channel.started && !channel.paused && channel.startClock > m_Clock64)
                    piece = std::min(piece, channel.startClock - m_Clock64);
            }
            for (ChannelSlot& channel : m_Channels)
            {
                if (channel.active && channel.started && channel.decoder != nullptr)
                    RefillStream(channel);
            }
            m_Render(m_Device, out, ALCsizei(piece));
            out += piece * unsigned(outputChannels);
            frames -= unsigned(piece);
            // Moves on by what was rendered before the loop turns, so the start checks compare
            // against the exact frame.
            m_Clock64 += piece;
            ReapEndedChannels();
        }
    }

    void StartDueChannels()
    {
        for (ChannelSlot& channel : m_Channels)
        {
            if (channel.active && !channel.started && !channel.paused && channel.startClock <= m_Clock64)
                StartChannel(channel);
        }
    }

    void StartChannel(ChannelSlot& channel)
    {
        if (channel.startClock > m_Clock64)
            return; // the mixer starts it on its frame
        // Set even though the mixer may not have rendered any of it: from here on pausing goes
        // through OpenAL, and the start frame no longer counts.
        channel.started = true;
        alSourcePlay(channel.source);
    }

    // Channels whose sound has played out end here; a stream that only ran
    // dry waits for more data instead.
    void ReapEndedChannels()
    {
        for (ChannelSlot& channel : m_Channels)
        {
            // Asking OpenAL takes its context lock: sources that cannot have
            // stopped are not asked.
            if (!channel.active || !channel.started || channel.paused || LoopsInSource(channel))
                continue;
            ALint state = AL_PLAYING;
            alGetSourcei(channel.source, AL_SOURCE_STATE, &state);
            if (state != AL_STOPPED)
                continue;
            if (channel.decoder != nullptr && !channel.decoderEnded)
            {
                // Reads on and restarts the source if there is data now. If there is still none,
                // the channel stays active and is tried again on the next pass.
                RefillStream(channel);
                continue;
            }
            EndChannel(channel);
        }
    }

    // Takes played buffers back, decodes into the free ones and restarts a source that had run
    // dry. The channel needs a decoder and a live sound, and the caller must hold the lock with
    // the context current; the mixer, the stream thread and the API calls all use it.
    void RefillStream(ChannelSlot& channel)
    {
        ALint processed = 0;
        alGetSourcei(channel.source, AL_BUFFERS_PROCESSED, &processed);
        while (processed-- > 0)
        {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(channel.source, 1, &buffer);
            ALint size = 0, channels = 1;
            alGetBufferi(buffer, AL_SIZE, &size);
            alGetBufferi(buffer, AL_CHANNELS, &channels);
            // The samples are 16-bit, so a frame is two bytes per channel: 16384 bytes of stereo
            // are 4096 frames.
            channel.framesUnqueued += uint64_t(size) / (2u * unsigned(std::max(channels, 1)));
            --channel.queued;
        }
        SoundRecord& record = *FindSound(AudioSound{channel.sound});
        const int channels = channel.decoder->GetChannels();
        const ALenum format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
        // Sized for one full buffer. The loop part below writes behind the frames already read, so
        // the two reads together never pass its end.
        channel.scratch.resize(size_t(record.streamFrames) * channels);
        while (channel.queued < kStreamBufferCount && !channel.decoderEnded)
        {
            unsigned got = 0;
            int result = channel.decoder->Read(channel.scratch.data(), record.streamFrames, got);
            // A short read without an error means that the data has ended.
            if (got < record.streamFrames && result == kAudioOK)
            {
                if (channel.mode & kAudioLoopNormal && got + channel.framesUnqueued > 0)
                {
                    // Loop: the rest of this buffer comes from the start again.
                    channel.decoder->SeekToFrame(0);
                    unsigned more = 0;
                    channel.decoder->Read(channel.scratch.data() + size_t(got) * channels, record.streamFrames - got, more);
                    // The wrapped buffer is as long as the others: with 1000 of 4096 frames left
                    // before the end, 3096 more come from the beginning, and the loop plays
                    // without a gap.
                    got += more;
                }
                else
                    channel.decoderEnded = true;
            }
            if (got == 0)
                break;
            ALuint buffer = TakeFreeBuffer(channel);
            alBufferData(buffer, format, channel.scratch.data(), ALsizei(size_t(got) * channels * 2), record.sampleRate);
            alSourceQueueBuffers(channel.source, 1, &buffer);
            ++channel.queued;
            // What little arrived has been queued. Asking again now would only get the same
            // answer, so the rest is left to a later refill.
            if (result == kAudioErrNotReady)
                break;
        }
        // A stream that ran dry picks up again once it has data.
        ALint state = AL_PLAYING;
        alGetSourcei(channel.source, AL_SOURCE_STATE, &state);
        if (channel.started && !channel.paused && state == AL_STOPPED && channel.queued > 0)
            alSourcePlay(channel.source);
    }

    // Buffers leave the queue in the order they entered it, so the ring's
    // next buffer is always the free one.
    ALuint TakeFreeBuffer(ChannelSlot& channel)
    {
        ALuint buffer = channel.buffers[channel.nextBuffer];
        channel.nextBuffer = (channel.nextBuffer + 1) % kStreamBufferCount;
        return buffer;
    }

    void UnqueueAll(ChannelSlot& channel)
    {
        // Takes all buffers off the source in one call, which OpenAL allows only on a stopped or
        // fresh source; the callers stop it first. All buffers are free then, so the ring starts
        // over at 0.
        alSourcei(channel.source, AL_BUFFER, 0);
        channel.queued = 0;
        channel.nextBuffer = 0;
    }

    // Returns a slot to the free pool: silences and empties the source, drops the decoder and
    // makes old handles invalid. The OpenAL source, buffers and filter stay with the slot for its
    // next sound.
    void EndChannel(ChannelSlot& channel)
    {
        alSourceStop(channel.source);
        UnqueueAll(channel);
        channel.active = false;
        channel.started = false;
        channel.decoder.reset();
        channel.sound = 0;
        channel.userData = nullptr;
        // When the counter wraps round it steps over 0, which marks no generation.
        if (++channel.generation == 0)
            channel.generation = 1;
    }

    void StopChannelsOf(uint32_t soundID)
    {
        for (ChannelSlot& channel : m_Channels)
        {
            if (channel.active && channel.sound == soundID)
                EndChannel(channel);
        }
    }

    // ---- Parameters -------------------------------------------------------------------------

    // A looping sound that is not a stream loops in OpenAL itself, so its
    // source never stops on its own (streams loop by rewinding their decoder).
    static bool LoopsInSource(const ChannelSlot& channel)
    {
        const bool looping = (channel.mode & kAudioLoopNormal) && !(channel.mode & kAudioLoopOff);
        return looping && channel.decoder == nullptr;
    }

    void ApplyMode(ChannelSlot& channel)
    {
        // The 2D branch below writes the position, velocity and radius past the applied values, so
        // what was remembered would be wrong if the channel became 3D again.
        ForgetAppliedPlacement(channel);
        alSourcei(channel.source, AL_LOOPING, LoopsInSource(channel) ? AL_TRUE : AL_FALSE);
        if (channel.mode & kAudio3D)
        {
            alSourcei(channel.source, AL_SOURCE_RELATIVE, AL_FALSE);
            alSourcei(channel.source, AL_DIRECT_CHANNELS_SOFT, AL_FALSE);
            channel.placementDirty = true;
            return;
        }
        // A 2D channel sits on a half circle in front of the listener; a
        // stereo one at the centre plays its two channels as they are.
        alSourcei(channel.source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcei(channel.source, AL_DIRECT_CHANNELS_SOFT, channel.pan == 0.0f ? AL_TRUE : AL_FALSE);
        // Keeps the source at distance 1: a pan of 0.6 gives x 0.6 and z -0.8. The inner maximum
        // guards the root against a rounding error just below 0.
        const ALfloat position[3] = {channel.pan, 0.0f, -std::sqrt(std::max(0.0f, 1.0f - channel.pan * channel.pan))};
        const ALfloat still[3] = {0, 0, 0};
        alSourcefv(channel.source, AL_POSITION, position);
        alSourcefv(channel.source, AL_VELOCITY, still);
        alSourcef(channel.source, AL_SOURCE_RADIUS, 0.0f);
    }

    // OpenAL has neither pan level nor per-source Doppler level, and its
    // distance model is off (the roll-off callback's gain stands instead), so
    // only a 3D source's direction from the listener is heard. The source is
    // therefore placed at its true distance along a blend of that direction
    // (pan level 1) and its 2D pan's direction in front of the listener
    // (pan level 0). Spread becomes a source radius that covers the spread
    // angle as seen from the listener. The Doppler level scales the source's
    // velocity relative to the listener's.
    void Place3D(ChannelSlot& channel, float distance)
    {
        channel.placementDirty = false;
        ALfloat position[3];
        // Held at 1 or more, so a source on top of the listener still has a clear direction.
        // Loudness does not suffer, as the distance model is off.
        const float placedDistance = std::max(distance, 1.0f);
        if (channel.panLevel >= 1.0f && distance >= 1.0f)
            ToALSpace(channel.position, position); // along its own direction at its own distance: where it is
        else
        {
            const AudioVector offset = Sub(channel.position, m_ListenerPosition);
            // Too close to tell a direction, the source is taken to be straight ahead.
            AudioVector direction = distance > 1e-6f ? Scale(offset, 1.0f / distance) : m_ListenerForward;
            if (channel.panLevel < 1.0f)
            {
                const AudioVector& right = m_ListenerRight;
                const AudioVector& forward = m_ListenerForwardUnit;
                const float pan = channel.pan;
                const AudioVector flat =
                    Add(Scale(right, pan), Scale(forward, std::sqrt(std::max(0.0f, 1.0f - pan * pan))));
                // A source straight to the right with pan level 0.5 and no pan comes out 45
                // degrees to the right: half of each direction, brought back to unit length.
                // Opposite directions can cancel out, and then forward is used.
                direction =
                    Normalized(Add(Scale(direction, channel.panLevel), Scale(flat, 1.0f - channel.panLevel)), forward);
            }
            ToALSpace(Add(m_ListenerPosition, Scale(direction, placedDistance)), position);
        }
        if (AudiblyMoved(position, channel.appliedPosition))
            SendSourceVector(channel.source, AL_POSITION, position, channel.appliedPosition);

        // Level 1 keeps the source's own velocity, and level 0 gives it the listener's, so nothing
        // moves relative to the listener and no shift is heard. A source at 30 and a listener at
        // 10 with level 0.5 give 20.
        const AudioVector velocity =
            Add(m_ListenerVelocity, Scale(Sub(channel.velocity, m_ListenerVelocity), channel.dopplerLevel));
        ALfloat alVelocity[3];
        ToALSpace(velocity, alVelocity);
        const AudioVector velocityChange{alVelocity[0] - channel.appliedVelocity[0],
                                         alVelocity[1] - channel.appliedVelocity[1],
                                         alVelocity[2] - channel.appliedVelocity[2]};
        // At the default 343.3 units per second, changes up to about 0.34 units per second are
        // held back. The squares are compared to avoid a root.
        const float inaudibleVelocity = kInaudibleDopplerShare * m_SpeedOfSound;
        if (!(Dot(velocityChange, velocityChange) <= inaudibleVelocity * inaudibleVelocity)) // NaN: unknown
            SendSourceVector(channel.source, AL_VELOCITY, alVelocity, channel.appliedVelocity);

        // The factor comes from SetSpread. A 60-degree spread has a factor of 0.5, so a source 20
        // units away gets a radius of 10; the radius must grow with distance to cover the same
        // angle.
        const float radius = placedDistance * channel.radiusPerDistance;
        if (Audibly(radius, channel.appliedRadius, kInaudibleRadiusShare))
        {
            SendSourceValue(channel.source, AL_SOURCE_RADIUS, radius);
            channel.appliedRadius = radius;
        }
    }

    // Inside Update a change waits in m_PendingChanges; elsewhere it goes at once.
    void SendSourceValue(ALuint source, ALenum parameter, ALfloat value)
    {
        if (m_CollectingSourceChanges)
            m_PendingChanges.push_back({source, parameter, false, {value, 0.0f, 0.0f}});
        else
            alSourcef(source, parameter, value);
    }

    void SendSourceVector(ALuint source, ALenum parameter, const ALfloat value[3], ALfloat applied[3])
    {
        // Recorded as held by OpenAL even while the change still waits, because Update sends the
        // waiting ones before it returns.
        std::copy(value, value + 3, applied);
        if (m_CollectingSourceChanges)
            m_PendingChanges.push_back({source, parameter, true, {value[0], value[1], value[2]}});
        else
            alSourcefv(source, parameter, value);
    }

    // An update's changes in the cheaper of OpenAL's two ways. Measured on
    // OpenAL Soft 1.19 with 200 playing sources: a call costs about 45 ns
    // and hands a playing source's properties to the mixer for about 35 ns
    // more; deferred, that hand-over happens once per changed source, but
    // processing the deferred updates visits every playing voice (about
    // 6.5 ns each, 1.3 us for 200). The kit's lock already keeps the mixer
    // from rendering between an update's changes, so deferring only ever
    // buys the smaller bill: it pays when a frame sends many values to the
    // same sources.
    void SendPendingChanges(size_t changedSources, size_t voices)
    {
        if (m_PendingChanges.empty())
            return;
        const float handOverNanoseconds = 35.0f, voiceVisitNanoseconds = 6.5f;
        // Deferring saves one hand-over for each value beyond a source's first. For 200 voices the
        // visits cost 1300 ns, so it pays from 38 saved hand-overs: 200 sources with three changes
        // each save 400 and are deferred, with one change each they save none and go directly.
        const bool defer =
            float(m_PendingChanges.size() - changedSources) * handOverNanoseconds > float(voices) * voiceVisitNanoseconds;
        if (defer)
            alDeferUpdatesSOFT();
        for (const PendingSourceChange& change : m_PendingChanges)
        {
            if (change.vector)
                alSourcefv(change.source, change.parameter, change.values);
            else
                alSourcef(change.source, change.parameter, change.values[0]);
        }
        if (defer)
            alProcessUpdatesSOFT();
        // Emptied but not freed, so the next update can reuse the memory.
        m_PendingChanges.clear();
    }

    // Whether a placed point (OpenAL space) is heard elsewhere than the one
    // OpenAL holds: in another direction from the listener, or farther.
    // Compared in squares (in double, which no world distance overflows):
    // no square root for a source that did not move audibly.
    bool AudiblyMoved(const ALfloat position[3], const ALfloat applied[3]) const
    {
        ALfloat listener[3];
        ToALSpace(m_ListenerPosition, listener);
        const AudioVector now{position[0] - listener[0], position[1] - listener[1], position[2] - listener[2]};
        // The held point is also measured from where the listener is now. A still source therefore
        // compares equal however the listener moves, and nothing needs to be sent.
        const AudioVector held{applied[0] - listener[0], applied[1] - listener[1], applied[2] - listener[2]};
        auto dot = [](const AudioVector& a, const AudioVector& b) {
            return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
        };
        const double nowSquared = dot(now, now), heldSquared = dot(held, held);
        if (!(nowSquared > 0.0 && heldSquared > 0.0)) // unknown (NaN) or at the listener
            return !(now.x == held.x && now.y == held.y && now.z == held.z);
        // cosine < kInaudibleTurnCosine, with cosine = dot / (|now| |held|).
        const double along = dot(now, held);
        const double cosineSquared = double(kInaudibleTurnCosine) * kInaudibleTurnCosine;
        // The sign is tested by itself because squaring loses it: a source that jumped to the
        // opposite side would otherwise look as if it had not turned.
        if (along < 0.0 || along * along < cosineSquared * nowSquared * heldSquared)
            return true;
        // |now| differs from |held| by more than kInaudibleDistanceShare of it.
        const double longer = 1.0 + kInaudibleDistanceShare, shorter = 1.0 - kInaudibleDistanceShare;
        // Distances are compared through their squares, so the limits are squared too. For a
        // source held at 100 units, 100.4 is not sent and 100.6 is.
        return nowSquared > longer * longer * heldSquared || nowSquared < shorter * shorter * heldSquared;
    }

    static void ForgetAppliedPlacement(ChannelSlot& channel)
    {
        // NaN fails all comparisons, so the next Place3D finds each value changed and sends it.
        std::fill(channel.appliedPosition, channel.appliedPosition + 3, NAN);
        std::fill(channel.appliedVelocity, channel.appliedVelocity + 3, NAN);
        channel.appliedRadius = NAN;
    }

    // Spread becomes a source radius that covers the spread angle as seen
    // from the listener; the angle's sine is taken once, when it changes.
    static void SetSpread(ChannelSlot& channel, float degrees)
    {
        SetPlacementValue(channel, channel.spread, std::clamp(degrees, 0.0f, 360.0f));
        // Half the spread in radians. A spread of 60 degrees gives the sine of 30, 0.5; 180 gives
        // 1; and 270 gives 1 over the sine of 45, about 1.41. Close to 360 the sine goes to 0, so
        // a fixed large factor stands in.
        const float halfAngle = channel.spread * float(M_PI / 360.0);
        if (halfAngle >= float(M_PI) - 1e-4f)
            channel.radiusPerDistance = 1e4f;
        else if (halfAngle > float(M_PI) * 0.5f)
            channel.radiusPerDistance = 1.0f / std::sin(float(M_PI) - halfAngle); // wider than a half sphere
        else
            channel.radiusPerDistance = std::sin(halfAngle);
    }

    static void SetPlacementValue(ChannelSlot& channel, float& field, float value)
    {
        if (field == value)
            return;
        field = value;
        // A 2D channel keeps the value without a mark; ApplyMode sets the mark if it turns 3D.
        channel.placementDirty = (channel.mode & kAudio3D) != 0;
    }

    // The stream thread is woken only when there is a stream to refill: it
    // takes the kit's lock for its whole pass.
    void WakeStreamsIfAny()
    {
        for (const ChannelSlot& channel : m_Channels)
        {
            if (channel.active && channel.decoder != nullptr)
            {
                m_StreamWake.notify_one();
                return;
            }
        }
    }

    // 3D changes land together, once per update (or before a render).
    void FlushPlacement()
    {
        // Places what Update has not handled yet, such as channels started or moved since then.
        // The changes go to OpenAL directly, as nothing is being collected here.
        for (ChannelSlot& channel : m_Channels)
        {
            if (channel.active && channel.placementDirty)
                Place3D(channel, Length(Sub(channel.position, m_ListenerPosition)));
        }
    }

    static AudioVector Add(const AudioVector& a, const AudioVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    static AudioVector Sub(const AudioVector& a, const AudioVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    static AudioVector Scale(const AudioVector& a, float k) { return {a.x * k, a.y * k, a.z * k}; }
    static float Dot(const AudioVector& a, const AudioVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static float Length(const AudioVector& a) { return std::sqrt(Dot(a, a)); }
    static AudioVector Cross(const AudioVector& a, const AudioVector& b)
    {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static AudioVector Normalized(const AudioVector& a, const AudioVector& fallback)
    {
        const float length = Length(a);
        // A vector too short to have a dependable direction gives the fallback, which also avoids
        // dividing by 0.
        return length > 1e-6f ? Scale(a, 1.0f / length) : fallback;
    }

    // ---- Filters and effects ---------------------------------------------------------------

    // Loads the channel's direct filter and sends from the DSPs of its group
    // and of every group above it (the master group's reach every channel),
    // then from the active reverbs.
    void ApplyRouting(ChannelSlot& channel)
    {
        audiokit::DSPContribution total;
        ALuint slots[kRequestedSends] = {};
        int sends = 0;
        uint32_t group = channel.group;
        // A group id of 0 or one out of range ends the walk. The limit of 64 levels bounds the
        // work for very deep trees.
        for (int depth = 0; group != 0 && group < m_Groups.size() && depth < 64; ++depth)
        {
            for (uint32_t id : m_Groups[group].dsps)
            {
                const DSPRecord& dsp = m_DSPs[id];
                // A bypassed DSP adds neither its filter part nor a send.
                if (dsp.bypass)
                    continue;
                const audiokit::DSPContribution part = audiokit::ContributionOf(dsp.type, dsp.parameters);
                // Parts multiply along the chain: two DSPs that each leave 0.5 of the highs leave
                // 0.25 together.
                total.gainHF *= part.gainHF;
                total.gainLF *= part.gainLF;
                total.dryGain *= part.dryGain;
                // Sends are handed out in order: the channel's own group first, then the groups
                // above it, then the reverbs below. When they run out, the later ones are the ones
                // not heard.
                if (dsp.slot != 0 && sends < m_MaxSends)
                    slots[sends++] = dsp.slot;
            }
            group = m_Groups[group].parent;
        }
        for (const ReverbRecord& reverb : m_Reverbs)
        {
            if (reverb.live && reverb.active && sends < m_MaxSends)
                slots[sends++] = reverb.slot;
        }

        const ALuint filter = channel.directFilter;
        // One filter object changes its type to fit: both ends cut needs a band-pass, only the
        // lows a high-pass, and anything else a low-pass, which with gains of 1 lets everything
        // through.
        if (total.gainHF < 1.0f && total.gainLF < 1.0f)
        {
            alFilteri(filter, AL_FILTER_TYPE, AL_FILTER_BANDPASS);
            alFilterf(filter, AL_BANDPASS_GAIN, total.dryGain);
            alFilterf(filter, AL_BANDPASS_GAINHF, std::max(total.gainHF, 0.0f));
            alFilterf(filter, AL_BANDPASS_GAINLF, std::max(total.gainLF, 0.0f));
        }
        else if (total.gainLF < 1.0f)
        {
            alFilteri(filter, AL_FILTER_TYPE, AL_FILTER_HIGHPASS);
            alFilterf(filter, AL_HIGHPASS_GAIN, total.dryGain);
            alFilterf(filter, AL_HIGHPASS_GAINLF, std::max(total.gainLF, 0.0f));
        }
        else
        {
            alFilteri(filter, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
            alFilterf(filter, AL_LOWPASS_GAIN, total.dryGain);
            alFilterf(filter, AL_LOWPASS_GAINHF, std::max(std::min(total.gainHF, 1.0f), 0.0f));
        }
        // OpenAL copies the filter's settings when it is attached, so it must be attached again
        // after each change.
        alSourcei(channel.source, AL_DIRECT_FILTER, ALint(filter));
        // A filter's cutoff moves with distance every frame; its sends rarely change.
        if (channel.sendsKnown && std::equal(slots, slots + m_MaxSends, channel.appliedSends))
            return;
        // All sends are set, not just the used ones: an entry of 0 takes away the slot that an
        // earlier routing left there.
        for (int send = 0; send < m_MaxSends; ++send)
            alSource3i(channel.source, AL_AUXILIARY_SEND_FILTER, ALint(slots[send]), send, AL_FILTER_NULL);
        std::copy(slots, slots + m_MaxSends, channel.appliedSends);
        channel.sendsKnown = true;
    }

    // Routes all active channels at once instead of waiting for a render. The release calls need
    // this, because a slot can be deleted only after the last source has let go of it.
    void ApplyAllRouting()
    {
        for (ChannelSlot& channel : m_Channels)
        {
            if (channel.active)
                ApplyRouting(channel);
        }
        // Everything has just been routed, so older marks would only repeat the work.
        ClearRoutingDirt();
    }

    // A DSP change reaches the channels routed through its group, not every
    // channel: a filter driven by distance changes a little every frame.
    void MarkRoutingDirty(uint32_t group)
    {
        // Group 0 is a DSP that sits in no chain. A change to it reaches no channel.
        if (group == 0 || group >= m_Groups.size())
            return;
        m_Groups[group].routingDirty = true;
        m_RoutingDirty = true;
    }

    bool RoutedThroughDirtyGroup(const ChannelSlot& channel) const
    {
        uint32_t group = channel.group;
        // A mark on any group above the channel counts, because ApplyRouting gathers DSPs along
        // the same way up.
        for (int depth = 0; group != 0 && group < m_Groups.size() && depth < 64; ++depth)
        {
            if (m_Groups[group].routingDirty)
                return true;
            group = m_Groups[group].parent;
        }
        return false;
    }

    void ApplyDirtyRouting()
    {
        for (ChannelSlot& channel : m_Channels)
        {
            if (channel.active && RoutedThroughDirtyGroup(channel))
                ApplyRouting(channel);
        }
        ClearRoutingDirt();
    }

    void ClearRoutingDirt()
    {
        m_RoutingDirty = false;
        for (GroupRecord& group : m_Groups)
            group.routingDirty = false;
    }

    // The slot gain of an effect DSP: its wet mix, or nothing while bypassed.
    void ApplySlotGain(const DSPRecord& dsp)
    {
        if (dsp.slot == 0)
            return;
        // Filters have left above, having no slot. The wet level lies in the slot, so it acts on
        // all channels that send there.
        const float gain = dsp.bypass ? 0.0f : audiokit::ContributionOf(dsp.type, dsp.parameters).slotGain;
        alAuxiliaryEffectSlotf(dsp.slot, AL_EFFECTSLOT_GAIN, gain);
    }

    // A 3D reverb is heard by the listener's distance from it.
    void ApplyReverbWeights()
    {
        for (ReverbRecord& reverb : m_Reverbs)
        {
            if (!reverb.live || reverb.slot == 0)
                continue;
            // An inactive reverb gets 0 as well, so it is silent at once, even before the next
            // render takes its sends away.
            const float weight = reverb.active ? audiokit::ReverbZoneWeight(Length(Sub(m_ListenerPosition, reverb.position)),
                                                                            reverb.minDistance, reverb.maxDistance)
                                               : 0.0f;
            alAuxiliaryEffectSlotf(reverb.slot, AL_EFFECTSLOT_GAIN, weight);
        }
    }

    bool MakeEffect(int effectType, ALuint& effect, ALuint& slot)
    {
        // Clears an error left by an earlier call, which the check below would otherwise blame on
        // the new objects.
        alGetError();
        alGenEffects(1, &effect);
        alEffecti(effect, AL_EFFECT_TYPE, effectType);
        alGenAuxiliaryEffectSlots(1, &slot);
        if (alGetError() != AL_NO_ERROR)
        {
            // One of the two may have been made. The names must come in as 0, so that the one that
            // was not made is skipped.
            DeleteEffect(effect, slot);
            return false;
        }
        return true;
    }

    static void DeleteEffect(ALuint& effect, ALuint& slot)
    {
        if (slot != 0)
        {
            // The slot is emptied and deleted before its effect. Both names are set to 0 at the
            // end, so a second call does nothing.
            alAuxiliaryEffectSloti(slot, AL_EFFECTSLOT_EFFECT, AL_EFFECT_NULL);
            alDeleteAuxiliaryEffectSlots(1, &slot);
        }
        if (effect != 0)
            alDeleteEffects(1, &effect);
        effect = slot = 0;
    }

    // Expects the lock to be held. It is shared by DSPSetParameter and by the channel placement
    // call, which changes a parameter within its own hold.
    int SetDSPParameter(AudioDSP handle, int index, float value)
    {
        DSPRecord* dsp = FindDSP(handle);
        if (dsp == nullptr)
            return kAudioErrInvalidHandle;
        if (index < 0 || index >= audiokit::DSPParameterCount(dsp->type) || !IsFinite(value))
            return kAudioErrInvalidParam;
        // A repeated value stops here, before the effect is loaded again or any channel is marked
        // for routing.
        if (dsp->parameters[index] == value)
            return kAudioOK;
        dsp->parameters[index] = value;
        if (dsp->slot != 0)
        {
            // A slot holds a copy of its effect: load it again.
            audiokit::LoadEffect(dsp->effect, dsp->type, dsp->parameters);
            alAuxiliaryEffectSloti(dsp->slot, AL_EFFECTSLOT_EFFECT, ALint(dsp->effect));
            ApplySlotGain(*dsp);
        }
        MarkRoutingDirty(dsp->group);
        return kAudioOK;
    }

    DSPRecord* FindDSP(AudioDSP dsp)
    {
        if (dsp.id == 0 || dsp.id >= m_DSPs.size() || !m_DSPs[dsp.id].live)
            return nullptr;
        return &m_DSPs[dsp.id];
    }

    ReverbRecord* FindReverb(AudioReverb reverb)
    {
        if (reverb.id == 0 || reverb.id >= m_Reverbs.size() || !m_Reverbs[reverb.id].live)
            return nullptr;
        return &m_Reverbs[reverb.id];
    }

    void DetachDSP(DSPRecord& dsp, uint32_t id)
    {
        if (dsp.group == 0)
            return;
        std::vector<uint32_t>& chain = m_Groups[dsp.group].dsps;
        // Removes the id while keeping the order of the rest. The group is marked before the DSP
        // forgets it, so its channels are routed without the DSP.
        chain.erase(std::remove(chain.begin(), chain.end(), id), chain.end());
        MarkRoutingDirty(dsp.group);
        dsp.group = 0;
    }

    float GroupGain(uint32_t group) const
    {
        // The product of the volumes on the way up: a group at 0.5 inside one at 0.8 under a
        // master at 1 gives 0.4.
        float gain = 1.0f;
        for (int depth = 0; group != 0 && group < m_Groups.size() && depth < 64; ++depth)
        {
            gain *= m_Groups[group].volume;
            group = m_Groups[group].parent;
        }
        return gain;
    }

    void ApplyGain(ChannelSlot& channel)
    {
        // A muted channel, or one whose frequency is 0 or below, gets 0 without losing its volume,
        // which returns when the gain is next applied.
        float gain = channel.mute || channel.frequency <= 0.0f ? 0.0f : channel.volume * GroupGain(channel.group);
        if (channel.mode & kAudio3D)
            gain *= channel.rolloffGain;
        if (!Audibly(gain, channel.appliedGain, kInaudibleGainShare))
            return;
        channel.appliedGain = gain;
        SendSourceValue(channel.source, AL_GAIN, gain);
    }

    void ApplyAllGains()
    {
        for (ChannelSlot& channel : m_Channels)
        {
            if (channel.active)
                ApplyGain(channel);
        }
    }

    // Runs an operation on a live channel under the lock; ended handles answer 36.
    template<class Operation>
    int WithChannel(AudioChannel handle, Operation operation)
    {
        KitLock lock(*this);
        ChannelSlot* channel = FindChannel(handle);
        // The slot pointer is good for as long as the lock is held, so the operation must not keep
        // it.
        return channel != nullptr ? operation(*channel) : kAudioErrInvalidHandle;
    }

    template<class Operation>
    int WithSound(AudioSound sound, Operation operation)
    {
        KitLock lock(*this);
        SoundRecord* record = FindSound(sound);
        return record != nullptr ? operation(*record) : kAudioErrInvalidHandle;
    }

    // A parameter change that a non-finite value must not reach.
    template<class Change>
    int WithFiniteChannel(AudioChannel handle, float value, Change change)
    {
        // The value is checked only after the handle, so an ended handle is reported as such even
        // with a bad value.
        return WithChannel(handle, [&](ChannelSlot& channel) -> int {
            if (!IsFinite(value))
                return kAudioErrInvalidParam;
            change(channel);
            return kAudioOK;
        });
    }

    // ---- Lookups ------------------------------------------------------------------------------

    int AddSound(SoundRecord&& record, AudioSound& sound)
    {
        // A sound's id is its index plus one, leaving 0 for no sound. A released place is used
        // before the list grows.
        for (size_t i = 0; i < m_SoundLive.size(); ++i)
        {
            if (!m_SoundLive[i])
            {
                m_Sounds[i] = std::move(record);
                m_SoundLive[i] = true;
                sound.id = uint32_t(i + 1);
                return kAudioOK;
            }
        }
        m_Sounds.push_back(std::move(record));
        m_SoundLive.push_back(true);
        sound.id = uint32_t(m_Sounds.size());
        return kAudioOK;
    }

    SoundRecord* FindSound(AudioSound sound)
    {
        if (sound.id == 0 || sound.id > m_Sounds.size() || !m_SoundLive[sound.id - 1])
            return nullptr;
        return &m_Sounds[sound.id - 1];
    }

    ChannelSlot* FindChannel(AudioChannel handle)
    {
        if (handle.slot >= m_Channels.size())
            return nullptr;
        ChannelSlot& channel = m_Channels[handle.slot];
        // The slot alone is not enough: it may already play another sound, and then the generation
        // differs.
        return channel.active && channel.generation == handle.generation ? &channel : nullptr;
    }

    GroupRecord* FindGroup(AudioChannelGroup group)
    {
        if (group.id == 0 || group.id >= m_Groups.size() || !m_Groups[group.id].live)
            return nullptr;
        return &m_Groups[group.id];
    }

    // Picks the sound's source in a fixed order: PCM callback, bytes in memory, file callbacks,
    // then a path. It opens a new decoder at each call, so channels that play the same sound do
    // not share a read position.
    int OpenSoundDecoder(const SoundRecord& record, AudioSound sound, std::unique_ptr<AudioDecoder>& decoder)
    {
        if (record.pcmRead != nullptr)
        {
            decoder = MakeUserPCMDecoder(record.pcmRead, sound, record.userData, record.channels, record.sampleRate);
            return kAudioOK;
        }
        std::unique_ptr<AudioByteSource> source;
        int result = kAudioOK;
        if (record.bytes != nullptr)
            source = MakeMemoryByteSource(record.bytes);
        else if (record.hasFileCallbacks)
            result = OpenCallbackByteSource(record.fileCallbacks, record.fileUserData, source);
        else
            result = OpenFileByteSource(record.path, record.fileOffset, record.fileLength, source);
        if (result != kAudioOK)
            return result;
        return OpenAudioDecoder(std::move(source), record.openType, record.raw, decoder);
    }

    // Ends this thread's latest batch (or DSP lock) on this kit; false when
    // this thread has none open.
    bool EndOwnBatch()
    {
        // Searched from the end, so nested batches are closed in the reverse of the order they
        // were opened. Entries of other kits on this thread are passed over.
        for (size_t i = t_OpenBatches.size(); i-- > 0;)
        {
            if (t_OpenBatches[i].kit != this)
                continue;
            // Copied out before the entry is erased, because the release has to undo the way the
            // lock was taken.
            const KitHold hold = t_OpenBatches[i].hold;
            t_OpenBatches.erase(t_OpenBatches.begin() + long(i));
            ReleaseKit(*this, hold);
            return true;
        }
        return false;
    }

    static int FramesToUnit(uint64_t frames, const SoundRecord& record, AudioTimeUnit unit, unsigned& value)
    {
        uint64_t converted = 0;
        switch (unit)
        {
        case kAudioTimeMilliseconds:
            // 66150 frames at 44100 Hz are 1500 ms. A rate of 0 answers 0 instead of dividing by
            // it.
            converted = record.sampleRate > 0 ? frames * 1000u / unsigned(record.sampleRate) : 0;
            break;
        case kAudioTimePCMFrames: converted = frames; break;
        case kAudioTimeRawBytes: converted = frames * unsigned(record.channels) * unsigned(record.bits / 8); break;
        default: return kAudioErrInvalidParam;
        }
        // Results that do not fit in 32 bits are held at the largest value instead of wrapping
        // round to a small one.
        value = unsigned(std::min<uint64_t>(converted, 0xFFFFFFFFu));
        return kAudioOK;
    }

    AudioKitOptions m_Options;
    SteadyClock m_SteadyClock;
    AudioKitClock* m_Clock;
    std::recursive_mutex m_Lock;
    // The "any" kind of condition variable is needed because the wait is on a recursive mutex.
    std::condition_variable_any m_StreamWake;
    std::atomic<bool> m_Quit{false};
    std::thread m_MixerThread, m_StreamThread;

    int m_SampleRate;
    unsigned m_BlockFrames;
    int m_BlockCount = 4;
    int m_SpeakerMode = kAudioSpeakerStereo;
    bool m_NoSound = false;
    int m_Driver = 0;
    bool m_SDLAudio = false;
    SDL_AudioDeviceID m_SDLDevice = 0;

    ALCdevice* m_Device = nullptr;
    ALCcontext* m_Context = nullptr;
    LPALCRENDERSAMPLESSOFT m_Render = nullptr;
    PFNALCSETTHREADCONTEXTPROC m_SetThreadContext = nullptr;
    // Frames rendered since Init. It is changed under the lock, and the start frames of channels
    // are compared with it.
    uint64_t m_Clock64 = 0;

    // Slots are used again from sound to sound. Their count is set in OpenLoopback, and a channel
    // handle is an index into this list plus a generation.
    std::vector<ChannelSlot> m_Channels;
    std::vector<SoundRecord> m_Sounds;
    std::vector<bool> m_SoundLive;
    std::vector<GroupRecord> m_Groups;
    // Set to 1 by Init. It cannot be released or put under another group.
    uint32_t m_MasterGroup = 0;

    AudioSystemCallback m_SystemCallback = nullptr;
    void* m_SystemCallbackData = nullptr;
    AudioRolloffCallback m_RolloffCallback = nullptr;
    float m_RolloffScale = 1.0f;
    float m_SpeedOfSound = 343.3f;
    // Inside Update: the source changes for OpenAL, sent together at its end.
    struct PendingSourceChange
    {
        ALuint source;
        ALenum parameter;
        bool vector;
        ALfloat values[3];
    };
    bool m_CollectingSourceChanges = false;
    std::vector<PendingSourceChange> m_PendingChanges;
    AudioVector m_ListenerPosition, m_ListenerVelocity;
    // Turned into OpenAL's space, these are (0, 0, -1) and (0, 1, 0), the orientation a new OpenAL
    // listener starts with.
    AudioVector m_ListenerForward{0, 0, 1}, m_ListenerUp{0, 1, 0};
    // The listener's unit right and forward, for a 2D pan's direction.
    AudioVector m_ListenerRight{1, 0, 0}, m_ListenerForwardUnit{0, 0, 1};
    std::vector<DSPRecord> m_DSPs;
    std::vector<ReverbRecord> m_Reverbs;
    int m_MaxSends = 0;
    // A summary of the groups' marks, so a render with nothing to route costs one test.
    bool m_RoutingDirty = false;
};

KitHold AcquireKit(OpenALAudioKit& kit)
{
    HeldKit& held = t_HeldKit;
    if (held.kit == &kit)
    {
        ++held.depth;
        // Checked here too, since a hold on another kit may have made its own context current in
        // the meantime.
        kit.MakeCurrent();
        return KitHold::kCounted;
    }
    kit.Mutex().lock();
    kit.MakeCurrent();
    // Only one kit can be remembered for a thread. The second is locked plainly, and taking it
    // again on this thread goes through its recursive mutex.
    if (held.kit != nullptr)
        return KitHold::kPlain;
    held.kit = &kit;
    held.depth = 0;
    return KitHold::kOwner;
}

void ReleaseKit(OpenALAudioKit& kit, KitHold hold)
{
    HeldKit& held = t_HeldKit;
    switch (hold)
    {
    case KitHold::kCounted:
        --held.depth;
        return;
    case KitHold::kOwner:
        // Forgotten before the unlock, so this thread's next call takes the mutex again. The
        // context stays current on the thread, which keeps that next call cheap.
        held.kit = nullptr;
        kit.Mutex().unlock();
        return;
    case KitHold::kPlain:
        kit.Mutex().unlock();
        // The kit held around this one gets its context back.
        if (held.kit != nullptr)
            held.kit->MakeCurrent();
        return;
    }
}

} // namespace

// Returns a kit that is not initialized yet: drivers, speaker mode and block size can still be
// chosen before Init opens the device. The caller owns it, and destroying it closes it.
std::unique_ptr<MixingAudioKit> CreateAudioKit(const AudioKitOptions& options)
{
    return std::unique_ptr<MixingAudioKit>(new OpenALAudioKit(options));
}
