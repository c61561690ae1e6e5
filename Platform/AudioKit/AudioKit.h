#pragma once
// The audio kit: mixing, decoding, positioning and output of every sound the
// engine plays. The engine reaches it only through AudioKit, one abstract
// system object whose operations answer result codes (kAudioOK on success,
// AudioKitResultText for the others); CreateAudioKit makes the real one,
// tests may put a recording fake in its place.
//
// Objects are handles. A channel handle carries its slot and the slot's
// generation: once the channel has ended (it finished, was stopped or its
// system closed) every call on the handle answers kAudioErrInvalidHandle,
// also after the slot plays something else.
//
// Threads: every operation may be called from any thread; the kit's mixer
// thread renders the output and its stream thread refills streams. LockDSP
// holds the mixer between two blocks (the DSP clock does not move), so a
// group of calls lands on the same output frame. Callbacks: the roll-off
// callback runs inside Update on the caller's thread; the PCM read and file
// callbacks run on the stream thread (or, when a stream starves, on the
// mixer's).

#include <cstddef>
#include <cstdint>
#include <memory>

// ---- Result codes ---------------------------------------------------------------

enum AudioResult
{
    kAudioOK = 0,
    kAudioErrAlreadyInitialized = 5,
    kAudioErrChannelAlloc = 6,
    kAudioErrFileBad = 19,
    kAudioErrFileCouldNotSeek = 20,
    kAudioErrFileEOF = 22,
    kAudioErrFileNotFound = 23,
    kAudioErrFormat = 25,
    kAudioErrInitialization = 28,
    kAudioErrInvalidHandle = 36,
    kAudioErrInvalidParam = 37,
    kAudioErrMemory = 43,
    kAudioErrNotReady = 56,
    kAudioErrOutputInit = 62,
    kAudioErrUninitialized = 73,
};

// A fixed text for every code; unknown codes get a text of their own.
const char* AudioKitResultText(int result);

// ---- Mode bits, types, layouts ---------------------------------------------------

enum AudioModeBits : uint32_t
{
    kAudioLoopOff = 1u << 0,
    kAudioLoopNormal = 1u << 1,
    kAudio2D = 1u << 3,
    kAudio3D = 1u << 4,
    kAudioSoftware = 1u << 6,
    kAudioCreateStream = 1u << 7,
    kAudioCreateCompressedSample = 1u << 9,
    kAudioOpenUser = 1u << 10,
    kAudioOpenMemory = 1u << 11,
    kAudioOpenRaw = 1u << 12,
    kAudioMPEGSearch = 1u << 15,
    kAudioIgnoreTags = 1u << 25,
    kAudio3DCustomRolloff = 1u << 26,
};

// Sound types: what container and coding the bytes have. Tracker modules and
// the console codings are known by code but have no decoder here.
enum AudioSoundType
{
    kAudioTypeUnknown = 0,
    kAudioTypeAIFF = 2,
    kAudioTypeGCADPCM = 9,
    kAudioTypeIT = 10,
    kAudioTypeMOD = 12,
    kAudioTypeMPEG = 13,
    kAudioTypeOggVorbis = 14,
    kAudioTypeRaw = 16,
    kAudioTypeS3M = 17,
    kAudioTypeWAV = 20,
    kAudioTypeXM = 21,
    kAudioTypeXMA = 22,
    kAudioTypePlatformDecoder = 24,
};

// Sample formats of raw data (and of decoded data, as reported).
enum AudioSampleFormat
{
    kAudioFormatNone = 0,
    kAudioFormatPCM8 = 1,
    kAudioFormatPCM16 = 2,
    kAudioFormatPCM24 = 3,
    kAudioFormatPCM32 = 4,
    kAudioFormatFloat = 5,
};

// Speaker modes: the output's channel layout.
enum AudioSpeakerMode
{
    kAudioSpeakerRaw = 0,
    kAudioSpeakerMono = 1,
    kAudioSpeakerStereo = 2,
    kAudioSpeakerQuad = 3,
    kAudioSpeakerSurround = 4,
    kAudioSpeaker5Point1 = 5,
    kAudioSpeaker7Point1 = 6,
    kAudioSpeakerMatrixStereo = 7,
};

enum AudioTimeUnit
{
    kAudioTimeMilliseconds = 1,
    kAudioTimePCMFrames = 2,
    kAudioTimeRawBytes = 8,
};

// ---- Handles ----------------------------------------------------------------------

struct AudioSound
{
    uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(AudioSound other) const { return id == other.id; }
};

struct AudioChannel
{
    uint32_t slot = 0;
    uint32_t generation = 0; // 0: no channel
    explicit operator bool() const { return generation != 0; }
    bool operator==(AudioChannel other) const { return slot == other.slot && generation == other.generation; }
};

struct AudioChannelGroup
{
    uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
};

struct AudioVector
{
    float x = 0, y = 0, z = 0;
};

// An effect or filter unit; channel groups carry them in a chain.
struct AudioDSP
{
    uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
};

// A 3D channel's place as a frame's update sets it, in one call: position
// and velocity always; the cone's orientation, the pan level and the spread
// when their bits are in fields. A DSP parameter may ride along (a filter
// that follows the listener's distance), and a paused channel may be left
// as it stands.
enum AudioPlacementFields : uint32_t
{
    kAudioPlaceConeOrientation = 1u << 0,
    kAudioPlacePanLevel = 1u << 1,
    kAudioPlaceSpread = 1u << 2,
    kAudioPlaceDSPParameter = 1u << 3,
    kAudioPlaceUnlessPaused = 1u << 4,
};

struct AudioChannelPlacement
{
    AudioVector position, velocity, coneOrientation;
    float panLevel = 1.0f;
    float spread = 0.0f;
    AudioDSP dsp; // with kAudioPlaceDSPParameter
    int dspParameter = 0;
    float dspValue = 0.0f;
    uint32_t fields = 0;
};

// A reverb placed in the world: full inside its minimum distance from the
// listener, fading out to nothing at its maximum.
struct AudioReverb
{
    uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
};

// DSP types the kit makes. Parameters are set by index, as each type lists.
enum AudioDSPType
{
    // 0 cutoff (Hz, 10..22000), 1 resonance (1..10; no effect here).
    kAudioDSPLowPass = 3,
    kAudioDSPHighPass = 5,
    // 0 delay (ms), 1 decay ratio, 3 dry mix, 4 wet mix (0..1).
    kAudioDSPEcho = 6,
    // 0 level (0..1).
    kAudioDSPDistortion = 8,
    // 0 dry mix, 1..3 wet mixes of the three taps, 4 delay (ms), 5 rate (Hz),
    // 6 depth, 7 feedback.
    kAudioDSPChorus = 12,
    // 0 dry level, 1 room, 2 room HF, 3 room roll-off, 4 decay time, 5 decay
    // HF ratio, 6 reflections level, 7 reflections delay, 8 reverb level,
    // 9 reverb delay, 10 diffusion (%), 11 density (%), 12 HF reference,
    // 13 room LF, 14 LF reference. Levels in millibels.
    kAudioDSPSFXReverb = 18,
};

// The reverb record of a reverb and of the SFX reverb, in the units of the
// environmental-reverb presets: levels in millibels, diffusion and density
// in percent, times in seconds, references in Hz.
struct AudioReverbProperties
{
    int environment = -1;
    float environmentSize = 7.5f;
    float environmentDiffusion = 1.0f;
    int room = -10000;
    int roomHF = -10000;
    int roomLF = 0;
    float decayTime = 1.0f;
    float decayHFRatio = 1.0f;
    float decayLFRatio = 1.0f;
    int reflections = -2602;
    float reflectionsDelay = 0.007f;
    float reflectionsPan[3] = {0, 0, 0};
    int reverb = 200;
    float reverbDelay = 0.011f;
    float reverbPan[3] = {0, 0, 0};
    float echoTime = 0.25f;
    float echoDepth = 0.0f;
    float modulationTime = 0.25f;
    float modulationDepth = 0.0f;
    float airAbsorptionHF = -5.0f;
    float hfReference = 5000.0f;
    float lfReference = 250.0f;
    float roomRolloffFactor = 0.0f;
    float diffusion = 0.0f;
    float density = 0.0f;
    unsigned flags = 0;
};

// ---- Creation records and callbacks ------------------------------------------------

class AudioKit;

// Distance gain of a 3D channel with custom roll-off, in [0, 1] after
// clamping; userData is the channel's own (ChannelSetUserData), handed over
// so that the callback needs no call back into the kit to find its owner.
typedef float (*AudioRolloffCallback)(AudioKit& kit, AudioChannel channel, void* userData, float distance);
enum AudioSystemCallbackType
{
    kAudioSystemDeviceListChanged = 0,
};
typedef int (*AudioSystemCallback)(AudioKit& kit, AudioSystemCallbackType type, void* userData);
// Fills exactly `bytes` bytes of PCM for a user sound, or answers
// kAudioErrNotReady and fills nothing (the stream waits and asks again).
typedef int (*AudioPCMReadCallback)(AudioSound sound, void* data, unsigned bytes, void* userData);

// File callbacks for streams that read their bytes from somewhere the kit
// does not know. open gives a handle and the total size; read answers
// kAudioErrFileEOF with the count it could give at the end.
struct AudioFileCallbacks
{
    int (*open)(void* userData, void** handle, unsigned* fileSize) = nullptr;
    int (*close)(void* handle) = nullptr;
    int (*read)(void* handle, void* buffer, unsigned bytes, unsigned* bytesRead) = nullptr;
    int (*seek)(void* handle, unsigned position) = nullptr;
};

// Hardware-decoder policy of the platform decoder type; only recorded here.
enum AudioHardwareDecoderPolicy
{
    kAudioHardwareDecoderPreferred = 0,
    kAudioHardwareDecoderNever = 1,
};

struct AudioCreateSoundInfo
{
    size_t size = sizeof(AudioCreateSoundInfo);
    size_t length = 0;     // bytes of memory data, or of the file from fileOffset; 0 = to the end
    size_t fileOffset = 0; // where the sound starts inside its file
    int channels = 0;      // raw and user sounds
    int frequency = 0;     // raw and user sounds
    int format = kAudioFormatNone;
    unsigned decodeBufferSize = 0; // bytes of PCM a stream decodes at once; 0 = the kit's
    int suggestedSoundType = kAudioTypeUnknown;
    void* userData = nullptr;
    AudioPCMReadCallback pcmReadCallback = nullptr;
    const AudioFileCallbacks* fileCallbacks = nullptr;
    void* fileUserData = nullptr;
    int hardwareDecoderPolicy = kAudioHardwareDecoderNever;
};

// What the platform's audio session is told at initialisation.
struct AudioDriverRecord
{
    uint32_t sessionCategory = 1;
    uint8_t speakerOutput = 0;
    uint8_t mixWithOthers = 1;
};

// ---- The system object ----------------------------------------------------------

class AudioKit
{
public:
    virtual ~AudioKit() = default;

    // Set-up, in the order the engine calls it.
    virtual int SetDebugLevel(int level) = 0;
    virtual int GetNumDrivers(int& count) = 0;
    virtual int SetOutputNoSound() = 0;
    virtual int GetDriver(int& driver) = 0;
    virtual int SetDriver(int driver) = 0;
    virtual int GetDriverCaps(int driver, int& caps, int& speakerMode) = 0;
    virtual int SetSpeakerMode(int speakerMode) = 0;
    virtual int SetDSPBufferSize(unsigned frames, int bufferCount) = 0;
    virtual int Init(int maxChannels, unsigned flags, const AudioDriverRecord& driver) = 0;
    virtual int SetStreamBufferSize(unsigned size, AudioTimeUnit unit) = 0;
    virtual int SetSystemCallback(AudioSystemCallback callback, void* userData) = 0;
    virtual int Set3DRolloffCallback(AudioRolloffCallback callback) = 0;
    virtual int GetMasterChannelGroup(AudioChannelGroup& group) = 0;
    virtual int CreateChannelGroup(const char* name, AudioChannelGroup& group) = 0;
    virtual int Set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale) = 0;
    virtual int Set3DListenerAttributes(int listener, const AudioVector& position, const AudioVector& velocity,
                                        const AudioVector& forward, const AudioVector& up) = 0;
    virtual int LockDSP() = 0;
    virtual int GetDSPClock(uint32_t& high, uint32_t& low) = 0;
    virtual int UnlockDSP() = 0;
    // A stretch of calls from one thread (the engine's frame update, a few
    // per playing source): the kit's state is held still once for all of
    // them instead of once per call. Pairs nest; a kit without a lock of
    // its own does nothing.
    virtual void BeginCallBatch() {}
    virtual void EndCallBatch() {}
    virtual int Update() = 0;
    virtual int GetSoftwareFormat(int& sampleRate, int& speakerMode) = 0;
    // Closes the output and every object; the system can be set up again.
    virtual int Close() = 0;

    // Sounds. nameOrData is a path, or the bytes with kAudioOpenMemory.
    virtual int CreateSound(const char* nameOrData, uint32_t mode, const AudioCreateSoundInfo* info,
                            AudioSound& sound) = 0;
    virtual int PlaySound(AudioSound sound, bool paused, AudioChannel& channel) = 0;
    virtual int SoundSetMode(AudioSound sound, uint32_t mode) = 0;
    virtual int SoundGetFormat(AudioSound sound, int& type, int& format, int& channels, int& bits) = 0;
    virtual int SoundGetDefaults(AudioSound sound, float& frequency) = 0;
    virtual int SoundGetLength(AudioSound sound, unsigned& length, AudioTimeUnit unit) = 0;
    virtual int SoundSetUserData(AudioSound sound, void* userData) = 0;
    virtual int SoundGetUserData(AudioSound sound, void*& userData) = 0;
    virtual int ReleaseSound(AudioSound sound) = 0;

    // Channels.
    virtual int ChannelSetPaused(AudioChannel channel, bool paused) = 0;
    virtual int ChannelGetPaused(AudioChannel channel, bool& paused) = 0;
    virtual int ChannelStop(AudioChannel channel) = 0;
    virtual int ChannelIsPlaying(AudioChannel channel, bool& playing) = 0;
    virtual int ChannelSetUserData(AudioChannel channel, void* userData) = 0;
    virtual int ChannelGetUserData(AudioChannel channel, void*& userData) = 0;
    virtual int ChannelSetMode(AudioChannel channel, uint32_t mode) = 0;
    virtual int ChannelSetVolume(AudioChannel channel, float volume) = 0;
    virtual int ChannelSetFrequency(AudioChannel channel, float frequency) = 0;
    virtual int ChannelSetPan(AudioChannel channel, float pan) = 0;
    virtual int ChannelSetMute(AudioChannel channel, bool mute) = 0;
    virtual int ChannelSetPriority(AudioChannel channel, int priority) = 0;
    // Starts (or resumes) the channel when the DSP clock reaches high:low.
    virtual int ChannelSetDelay(AudioChannel channel, uint32_t high, uint32_t low) = 0;
    virtual int ChannelGetPosition(AudioChannel channel, unsigned& position, AudioTimeUnit unit) = 0;
    virtual int ChannelSetPosition(AudioChannel channel, unsigned position, AudioTimeUnit unit) = 0;
    virtual int ChannelSet3DAttributes(AudioChannel channel, const AudioVector& position,
                                       const AudioVector& velocity) = 0;
    virtual int ChannelSet3DMinMaxDistance(AudioChannel channel, float minDistance, float maxDistance) = 0;
    virtual int ChannelSetChannelGroup(AudioChannel channel, AudioChannelGroup group) = 0;
    // Read back what the kit holds after its own limits.
    virtual int ChannelGetPriority(AudioChannel channel, int& priority) = 0;
    virtual int ChannelGetPan(AudioChannel channel, float& pan) = 0;
    virtual int ChannelGet3DMinMaxDistance(AudioChannel channel, float& minDistance, float& maxDistance) = 0;
    // Scales the velocities the Doppler shift sees (0..5).
    virtual int ChannelSet3DDopplerLevel(AudioChannel channel, float level) = 0;
    virtual int ChannelGet3DDopplerLevel(AudioChannel channel, float& level) = 0;
    // 1: placed by its 3D position; 0: placed by its 2D pan; between, a blend.
    virtual int ChannelSet3DPanLevel(AudioChannel channel, float level) = 0;
    // Degrees (0..360) the sound is spread over around its direction.
    virtual int ChannelSet3DSpread(AudioChannel channel, float degrees) = 0;
    virtual int ChannelSet3DConeSettings(AudioChannel channel, float insideAngle, float outsideAngle,
                                         float outsideVolume) = 0;
    virtual int ChannelGet3DConeSettings(AudioChannel channel, float& insideAngle, float& outsideAngle,
                                         float& outsideVolume) = 0;
    virtual int ChannelSet3DConeOrientation(AudioChannel channel, const AudioVector& orientation) = 0;
    // The placement's fields as their own calls would set them, in the
    // order cone, attributes, pan level, spread, DSP parameter; the first
    // failure answers. paused answers the channel's paused state; with
    // kAudioPlaceUnlessPaused a paused channel is left alone. A kit may do
    // it at once (the real one holds itself and finds the channel once, and
    // what did not change costs nothing).
    virtual int ChannelSet3DPlacement(AudioChannel channel, const AudioChannelPlacement& placement, bool& paused);

    // Channel groups.
    virtual int ChannelGroupAddGroup(AudioChannelGroup parent, AudioChannelGroup child) = 0;
    virtual int ChannelGroupSetVolume(AudioChannelGroup group, float volume) = 0;
    virtual int ChannelGroupGetVolume(AudioChannelGroup group, float& volume) = 0;
    virtual int ReleaseChannelGroup(AudioChannelGroup group) = 0;
    // Appends the DSP to the group's chain; it acts on every channel of the
    // group and of the groups below it.
    virtual int ChannelGroupAddDSP(AudioChannelGroup group, AudioDSP dsp) = 0;

    // DSPs.
    virtual int CreateDSPByType(int type, AudioDSP& dsp) = 0;
    virtual int DSPSetParameter(AudioDSP dsp, int index, float value) = 0;
    virtual int DSPGetParameter(AudioDSP dsp, int index, float& value) = 0;
    virtual int DSPSetBypass(AudioDSP dsp, bool bypass) = 0;
    virtual int DSPGetBypass(AudioDSP dsp, bool& bypass) = 0;
    // Takes the DSP out of the chain it sits in (none: nothing to do).
    virtual int DSPRemove(AudioDSP dsp) = 0;
    virtual int ReleaseDSP(AudioDSP dsp) = 0;

    // Reverbs in the world.
    virtual int CreateReverb(AudioReverb& reverb) = 0;
    virtual int ReverbSetActive(AudioReverb reverb, bool active) = 0;
    virtual int ReverbSet3DAttributes(AudioReverb reverb, const AudioVector& position, float minDistance,
                                      float maxDistance) = 0;
    virtual int ReverbSetProperties(AudioReverb reverb, const AudioReverbProperties& properties) = 0;
    virtual int ReleaseReverb(AudioReverb reverb) = 0;
};

// ---- The real kit -------------------------------------------------------------------

// Where the mixed blocks go. Automatic: the platform's audio device when one
// opens, else the no-sound output. Manual: nothing renders until the owner
// calls RenderFrames (tests, offline mixing).
enum AudioOutputKind
{
    kAudioOutputAutomatic = 0,
    kAudioOutputManual = 1,
};

// The no-sound output's time source: it discards each block when its time
// has come. Tests give a clock whose waits return at once.
class AudioKitClock
{
public:
    virtual ~AudioKitClock() = default;
    virtual uint64_t NowMicroseconds() = 0;
    virtual void WaitUntilMicroseconds(uint64_t deadline) = 0;
};

struct AudioKitOptions
{
    AudioOutputKind output = kAudioOutputAutomatic;
    int sampleRate = 44100;
    unsigned blockFrames = 1024;
    AudioKitClock* clock = nullptr; // null: the steady system clock
    // More channels than Init asks for (up to 255); 0 keeps Init's count.
    // Benchmarks play more sources at once than the engine's 100 channels.
    int channelCount = 0;
};

// The OpenAL-backed kit with its own loopback mixer.
class MixingAudioKit : public AudioKit
{
public:
    // Renders frames of interleaved float output into out (frames times the
    // layout's channel count), advancing the DSP clock; with manual output
    // this is the only renderer. kAudioErrUninitialized before Init.
    virtual int RenderFrames(float* out, unsigned frames) = 0;
    virtual int GetOutputChannels() const = 0;
};

std::unique_ptr<MixingAudioKit> CreateAudioKit(const AudioKitOptions& options = AudioKitOptions());
