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

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <SDL2/SDL.h>

#include "Platform/AudioKit/AudioDecoder.h"

namespace
{

const int kStreamBufferCount = 4;
const unsigned kDefaultStreamFrames = 4096;
// Decoded samples larger than this are refused (about 25 minutes of 44.1 kHz stereo).
const uint64_t kMaxDecodedFrames = uint64_t(1) << 26;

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
        uint64_t now = NowMicroseconds();
        if (deadline > now)
            std::this_thread::sleep_for(std::chrono::microseconds(deadline - now));
    }
};

bool IsFinite(float value) { return std::isfinite(value); }
bool IsFinite(const AudioVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Engine space is left-handed (z forward); OpenAL's is right-handed.
void ToALSpace(const AudioVector& v, ALfloat out[3])
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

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
    case kAudioSpeakerSurround:
    case kAudioSpeaker5Point1: return {ALC_5POINT1_SOFT, 6};
    case kAudioSpeaker7Point1: return {ALC_7POINT1_SOFT, 8};
    default: return {ALC_STEREO_SOFT, 2}; // raw, stereo and matrix stereo
    }
}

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
    uint64_t frames = 0;
    void* userData = nullptr;

    ALuint buffer = 0; // decoded samples
    bool streams = false;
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

struct GroupRecord
{
    bool live = false;
    float volume = 1.0f;
    uint32_t parent = 0;
};

struct ChannelSlot
{
    ALuint source = 0;
    uint32_t generation = 1;
    bool active = false;
    uint32_t sound = 0;
    uint32_t mode = 0;
    bool paused = false;
    bool started = false;     // handed to OpenAL
    uint64_t startClock = 0;  // the DSP frame it may start on
    void* userData = nullptr;
    float volume = 1.0f, rolloffGain = 1.0f, pan = 0.0f, frequency = 0.0f;
    bool mute = false;
    int priority = 128;
    uint32_t group = 0;
    AudioVector position, velocity;
    float minDistance = 1.0f, maxDistance = 10000.0f;

    // Streams.
    std::unique_ptr<AudioDecoder> decoder;
    ALuint buffers[kStreamBufferCount] = {};
    int queued = 0;
    int nextBuffer = 0;
    bool decoderEnded = false;
    uint64_t framesUnqueued = 0; // frames of buffers already played and taken back
    std::vector<int16_t> scratch;
};

class OpenALAudioKit;

// Makes the kit's context current on this thread for the lock's life.
class KitLock
{
public:
    explicit KitLock(OpenALAudioKit& kit);
    ~KitLock();

private:
    OpenALAudioKit& m_Kit;
};

class OpenALAudioKit : public MixingAudioKit
{
public:
    explicit OpenALAudioKit(const AudioKitOptions& options)
        : m_Options(options), m_Clock(options.clock != nullptr ? options.clock : &m_SteadyClock),
          m_SampleRate(options.sampleRate > 0 ? options.sampleRate : 44100),
          m_BlockFrames(options.blockFrames > 0 ? options.blockFrames : 1024)
    {
    }
    ~OpenALAudioKit() override
    {
        Close();
        if (m_SDLAudio)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    std::recursive_mutex& Mutex() { return m_Lock; }
    void MakeCurrent()
    {
        if (m_Context != nullptr)
            m_SetThreadContext(m_Context);
    }

    // ---- Set-up ----------------------------------------------------------------------

    int SetDebugLevel(int) override { return kAudioOK; }

    int GetNumDrivers(int& count) override
    {
        count = 0;
        if (m_Options.output == kAudioOutputManual)
            return kAudioOK;
        if (!m_SDLAudio)
            m_SDLAudio = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        if (m_SDLAudio)
            count = std::max(0, SDL_GetNumAudioDevices(0));
        return kAudioOK;
    }

    int SetOutputNoSound() override
    {
        KitLock lock(*this);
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
        int result = OpenLoopback(maxChannels);
        if (result != kAudioOK)
            return result;
        m_Groups.assign(1, GroupRecord()); // id 0 is no group
        m_Groups.push_back(GroupRecord());
        m_Groups[1].live = true;
        m_MasterGroup = 1;
        OpenOutput();
        StartThreads();
        return kAudioOK;
    }

    int SetStreamBufferSize(unsigned size, AudioTimeUnit) override
    {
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
        alSpeedOfSound(343.3f * distanceFactor);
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
        alListenerfv(AL_POSITION, p);
        alListenerfv(AL_VELOCITY, v);
        alListenerfv(AL_ORIENTATION, orientation);
        m_ListenerPosition = position;
        return kAudioOK;
    }

    int LockDSP() override
    {
        m_Lock.lock();
        MakeCurrent();
        return kAudioOK;
    }

    int GetDSPClock(uint32_t& high, uint32_t& low) override
    {
        KitLock lock(*this);
        high = uint32_t(m_Clock64 >> 32);
        low = uint32_t(m_Clock64);
        return kAudioOK;
    }

    int UnlockDSP() override
    {
        m_Lock.unlock();
        return kAudioOK;
    }

    int Update() override
    {
        KitLock lock(*this);
        if (m_Device == nullptr)
            return kAudioErrUninitialized;
        for (uint32_t slot = 0; slot < m_Channels.size(); ++slot)
        {
            ChannelSlot& channel = m_Channels[slot];
            if (!channel.active || !(channel.mode & kAudio3D))
                continue;
            float gain = 1.0f;
            if (m_RolloffCallback != nullptr && (channel.mode & kAudio3DCustomRolloff))
            {
                float dx = channel.position.x - m_ListenerPosition.x, dy = channel.position.y - m_ListenerPosition.y,
                      dz = channel.position.z - m_ListenerPosition.z;
                gain = m_RolloffCallback(*this, AudioChannel{slot, channel.generation}, std::sqrt(dx * dx + dy * dy + dz * dz));
                gain = gain >= 0.0f ? std::min(gain, 1.0f) : 0.0f; // NaN too becomes 0
            }
            if (!channel.active)
                continue; // the callback may have stopped it
            channel.rolloffGain = gain;
            ApplyGain(channel);
        }
        ReapEndedChannels();
        m_StreamWake.notify_one();
        return kAudioOK;
    }

    int GetSoftwareFormat(int& sampleRate, int& speakerMode) override
    {
        sampleRate = m_SampleRate;
        speakerMode = m_SpeakerMode;
        return kAudioOK;
    }

    int Close() override
    {
        StopThreads();
        KitLock lock(*this);
        if (m_Device == nullptr)
            return kAudioOK;
        for (ChannelSlot& channel : m_Channels)
        {
            if (channel.active)
                EndChannel(channel);
            if (channel.source != 0)
                alDeleteSources(1, &channel.source);
            alDeleteBuffers(kStreamBufferCount, channel.buffers);
        }
        m_Channels.clear();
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
        m_SetThreadContext(nullptr);
        alcDestroyContext(m_Context);
        alcCloseDevice(m_Device);
        m_Context = nullptr;
        m_Device = nullptr;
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
        if (info != nullptr && info->size != sizeof(AudioCreateSoundInfo))
            return kAudioErrInvalidParam;
        AudioCreateSoundInfo defaults;
        const AudioCreateSoundInfo& create = info != nullptr ? *info : defaults;

        SoundRecord record;
        record.mode = mode;
        record.userData = create.userData;
        record.streams = (mode & (kAudioCreateStream | kAudioCreateCompressedSample | kAudioOpenUser)) != 0;
        if (create.decodeBufferSize != 0)
            record.streamFrames = std::max(256u, create.decodeBufferSize / 4);
        record.openType = create.suggestedSoundType;
        if (mode & kAudioOpenRaw)
            record.openType = kAudioTypeRaw;
        record.raw.channels = create.channels;
        record.raw.sampleRate = create.frequency;
        record.raw.sampleFormat = create.format;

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
            if (result != kAudioOK)
                return result == kAudioErrNotReady ? result : kAudioErrFileBad;
            record.frames = samples.size() / size_t(record.channels);
            alGenBuffers(1, &record.buffer);
            alBufferData(record.buffer, record.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples.data(),
                         ALsizei(samples.size() * sizeof(int16_t)), record.sampleRate);
            if (alGetError() != AL_NO_ERROR)
            {
                alDeleteBuffers(1, &record.buffer);
                return kAudioErrMemory;
            }
        }
        return AddSound(std::move(record), sound);
    }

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
                int result = OpenSoundDecoder(record, sound, channel.decoder);
                if (result != kAudioOK)
                    return result;
            }
            channel.active = true;
            channel.sound = sound.id;
            channel.mode = record.mode;
            channel.paused = paused;
            channel.started = false;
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
            channel.decoderEnded = false;
            channel.framesUnqueued = 0;
            alSourceRewind(channel.source);
            alSourcei(channel.source, AL_BUFFER, record.streams ? 0 : ALint(record.buffer));
            alSourcef(channel.source, AL_PITCH, 1.0f);
            ApplyMode(channel);
            ApplyGain(channel);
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
        return WithSound(sound, [&](SoundRecord& record) -> int {
            const uint32_t kChangeable = kAudioLoopOff | kAudioLoopNormal | kAudio2D | kAudio3D | kAudio3DCustomRolloff;
            record.mode = (record.mode & ~kChangeable) | (mode & kChangeable);
            if (mode & kAudioLoopOff)
                record.mode &= ~kAudioLoopNormal;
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
            StopChannelsOf(sound.id);
            if (record.buffer != 0)
                alDeleteBuffers(1, &record.buffer);
            record = SoundRecord();
            m_SoundLive[sound.id - 1] = false;
            return kAudioOK;
        });
    }

    // ---- Channels ----------------------------------------------------------------------

    int ChannelSetPaused(AudioChannel handle, bool paused) override
    {
        return WithChannel(handle, [&](ChannelSlot& channel) -> int {
            if (channel.paused == paused)
                return kAudioOK;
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
            if (mode & (kAudio2D | kAudio3D))
                channel.mode = (channel.mode & ~(kAudio2D | kAudio3D)) | (mode & (kAudio2D | kAudio3D));
            if (mode & kAudioLoopNormal)
                channel.mode = (channel.mode & ~kAudioLoopOff) | kAudioLoopNormal;
            if (mode & kAudioLoopOff)
                channel.mode = (channel.mode & ~kAudioLoopNormal) | kAudioLoopOff;
            if (mode & kAudio3DCustomRolloff)
                channel.mode |= kAudio3DCustomRolloff;
            ApplyMode(channel);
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
            float pitch = record != nullptr && record->sampleRate > 0 ? frequency / float(record->sampleRate) : 1.0f;
            // OpenAL plays forwards only; a stopped or reversed rate holds still.
            alSourcef(channel.source, AL_PITCH, std::max(pitch, 1.0f / 1024.0f));
        });
    }

    int ChannelSetPan(AudioChannel handle, float pan) override
    {
        return WithFiniteChannel(handle, pan, [&](ChannelSlot& channel) {
            channel.pan = std::clamp(pan, -1.0f, 1.0f);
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
            alGetSourcei(channel.source, AL_SAMPLE_OFFSET, &offset);
            uint64_t frames = channel.framesUnqueued + uint64_t(std::max(offset, 0));
            SoundRecord& record = *FindSound(AudioSound{channel.sound});
            if (record.frames != 0 && (channel.mode & kAudioLoopNormal))
                frames %= record.frames;
            return FramesToUnit(frames, record, unit, position);
        });
    }

    int ChannelSetPosition(AudioChannel handle, unsigned position, AudioTimeUnit unit) override
    {
        return WithChannel(handle, [&](ChannelSlot& channel) -> int {
            SoundRecord& record = *FindSound(AudioSound{channel.sound});
            uint64_t frame = unit == kAudioTimeMilliseconds ? uint64_t(position) * unsigned(record.sampleRate) / 1000
                             : unit == kAudioTimePCMFrames ? position
                                                           : position / (2u * unsigned(record.channels));
            if (record.frames != 0 && frame >= record.frames)
                return kAudioErrInvalidParam;
            if (channel.decoder == nullptr)
            {
                alSourcei(channel.source, AL_SAMPLE_OFFSET, ALint(frame));
                return kAudioOK;
            }
            int result = channel.decoder->SeekToFrame(frame);
            if (result != kAudioOK)
                return result;
            bool wasPlaying = channel.started && !channel.paused;
            alSourceStop(channel.source);
            UnqueueAll(channel);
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
            channel.position = position;
            channel.velocity = velocity;
            ApplyMode(channel);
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
        ApplyGain(*channel);
        return kAudioOK;
    }

    // ---- Channel groups -----------------------------------------------------------------

    int ChannelGroupAddGroup(AudioChannelGroup parent, AudioChannelGroup child) override
    {
        KitLock lock(*this);
        if (FindGroup(parent) == nullptr || FindGroup(child) == nullptr || child.id == m_MasterGroup)
            return kAudioErrInvalidHandle;
        for (uint32_t id = parent.id; id != 0; id = m_Groups[id].parent)
        {
            if (id == child.id)
                return kAudioErrInvalidParam; // would make a cycle
        }
        m_Groups[child.id].parent = parent.id;
        ApplyAllGains();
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
        record->live = false;
        ApplyAllGains();
        return kAudioOK;
    }

    // ---- Mixing -------------------------------------------------------------------------

    int RenderFrames(float* out, unsigned frames) override
    {
        KitLock lock(*this);
        if (m_Device == nullptr)
            return kAudioErrUninitialized;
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
        auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        m_Render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        m_SetThreadContext = reinterpret_cast<PFNALCSETTHREADCONTEXTPROC>(alcGetProcAddress(nullptr, "alcSetThreadContext"));
        if (openLoopback == nullptr || m_Render == nullptr || m_SetThreadContext == nullptr)
            return kAudioErrOutputInit;
        m_Device = openLoopback(nullptr);
        if (m_Device == nullptr)
            return kAudioErrOutputInit;
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, LayoutForSpeakerMode(m_SpeakerMode).channels,
                                     ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                     ALC_FREQUENCY, m_SampleRate,
                                     ALC_MONO_SOURCES, maxChannels,
                                     ALC_STEREO_SOURCES, maxChannels,
                                     ALC_HRTF_SOFT, ALC_FALSE,
                                     0};
        m_Context = alcCreateContext(m_Device, attributes);
        if (m_Context == nullptr)
        {
            alcCloseDevice(m_Device);
            m_Device = nullptr;
            return kAudioErrOutputInit;
        }
        m_SetThreadContext(m_Context);
        // Distance attenuation is the roll-off callback's.
        alDistanceModel(AL_NONE);
        m_Channels = std::vector<ChannelSlot>(size_t(maxChannels));
        for (ChannelSlot& channel : m_Channels)
        {
            alGenSources(1, &channel.source);
            alGenBuffers(kStreamBufferCount, channel.buffers);
        }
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
        m_SDLDevice = SDL_OpenAudioDevice(SDL_GetAudioDeviceName(m_Driver, 0), 0, &wanted, &obtained, 0);
        if (m_SDLDevice != 0)
            SDL_PauseAudioDevice(m_SDLDevice, 0);
    }

    void StartThreads()
    {
        m_Quit = false;
        m_StreamThread = std::thread([this] { StreamThreadMain(); });
        if (m_Options.output == kAudioOutputAutomatic)
            m_MixerThread = std::thread([this] { MixerThreadMain(); });
    }

    void StopThreads()
    {
        {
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
        const uint64_t blockMicroseconds = uint64_t(m_BlockFrames) * 1000000u / uint64_t(m_SampleRate);
        uint64_t deadline = m_Clock->NowMicroseconds();
        while (!m_Quit.load())
        {
            {
                KitLock lock(*this);
                RenderLocked(block.data(), m_BlockFrames);
            }
            m_StreamWake.notify_one();
            if (m_SDLDevice != 0)
            {
                SDL_QueueAudio(m_SDLDevice, block.data(), Uint32(block.size() * sizeof(float)));
                // Keep the device's queue a few blocks deep; the clock paces the rest.
                const Uint32 limit = Uint32(block.size() * sizeof(float)) * Uint32(m_BlockCount);
                while (!m_Quit.load() && SDL_GetQueuedAudioSize(m_SDLDevice) > limit)
                    m_Clock->WaitUntilMicroseconds(m_Clock->NowMicroseconds() + blockMicroseconds / 2);
            }
            else
            {
                deadline += blockMicroseconds;
                m_Clock->WaitUntilMicroseconds(deadline);
            }
        }
        m_SetThreadContext(nullptr);
    }

    void StreamThreadMain()
    {
        std::unique_lock<std::recursive_mutex> guard(m_Lock);
        while (!m_Quit.load())
        {
            MakeCurrent();
            for (ChannelSlot& channel : m_Channels)
            {
                if (channel.active && channel.decoder != nullptr)
                    RefillStream(channel);
            }
            m_StreamWake.wait(guard);
        }
        m_SetThreadContext(nullptr);
    }

    // ---- Rendering --------------------------------------------------------------------------

    void RenderLocked(float* out, unsigned frames)
    {
        const int outputChannels = GetOutputChannels();
        while (frames > 0)
        {
            StartDueChannels();
            uint64_t piece = std::min(frames, m_BlockFrames);
            for (const ChannelSlot& channel : m_Channels)
            {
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
        channel.started = true;
        alSourcePlay(channel.source);
    }

    // Channels whose sound has played out end here; a stream that only ran
    // dry waits for more data instead.
    void ReapEndedChannels()
    {
        for (ChannelSlot& channel : m_Channels)
        {
            if (!channel.active || !channel.started || channel.paused)
                continue;
            ALint state = AL_PLAYING;
            alGetSourcei(channel.source, AL_SOURCE_STATE, &state);
            if (state != AL_STOPPED)
                continue;
            if (channel.decoder != nullptr && !channel.decoderEnded)
            {
                RefillStream(channel);
                continue;
            }
            EndChannel(channel);
        }
    }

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
            channel.framesUnqueued += uint64_t(size) / (2u * unsigned(std::max(channels, 1)));
            --channel.queued;
        }
        SoundRecord& record = *FindSound(AudioSound{channel.sound});
        const int channels = channel.decoder->GetChannels();
        const ALenum format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
        channel.scratch.resize(size_t(record.streamFrames) * channels);
        while (channel.queued < kStreamBufferCount && !channel.decoderEnded)
        {
            unsigned got = 0;
            int result = channel.decoder->Read(channel.scratch.data(), record.streamFrames, got);
            if (got < record.streamFrames && result == kAudioOK)
            {
                if (channel.mode & kAudioLoopNormal && got + channel.framesUnqueued > 0)
                {
                    // Loop: the rest of this buffer comes from the start again.
                    channel.decoder->SeekToFrame(0);
                    unsigned more = 0;
                    channel.decoder->Read(channel.scratch.data() + size_t(got) * channels, record.streamFrames - got, more);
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
        alSourcei(channel.source, AL_BUFFER, 0);
        channel.queued = 0;
        channel.nextBuffer = 0;
    }

    void EndChannel(ChannelSlot& channel)
    {
        alSourceStop(channel.source);
        UnqueueAll(channel);
        channel.active = false;
        channel.started = false;
        channel.decoder.reset();
        channel.sound = 0;
        channel.userData = nullptr;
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

    void ApplyMode(ChannelSlot& channel)
    {
        const bool looping = (channel.mode & kAudioLoopNormal) && !(channel.mode & kAudioLoopOff);
        // Streams loop by rewinding their decoder.
        alSourcei(channel.source, AL_LOOPING, looping && channel.decoder == nullptr ? AL_TRUE : AL_FALSE);
        ALfloat position[3];
        if (channel.mode & kAudio3D)
        {
            alSourcei(channel.source, AL_SOURCE_RELATIVE, AL_FALSE);
            alSourcei(channel.source, AL_DIRECT_CHANNELS_SOFT, AL_FALSE);
            ToALSpace(channel.position, position);
            ALfloat velocity[3];
            ToALSpace(channel.velocity, velocity);
            alSourcefv(channel.source, AL_VELOCITY, velocity);
        }
        else
        {
            // A 2D channel sits on a half circle in front of the listener; a
            // stereo one at the centre plays its two channels as they are.
            alSourcei(channel.source, AL_SOURCE_RELATIVE, AL_TRUE);
            alSourcei(channel.source, AL_DIRECT_CHANNELS_SOFT, channel.pan == 0.0f ? AL_TRUE : AL_FALSE);
            position[0] = channel.pan;
            position[1] = 0.0f;
            position[2] = -std::sqrt(std::max(0.0f, 1.0f - channel.pan * channel.pan));
            const ALfloat still[3] = {0, 0, 0};
            alSourcefv(channel.source, AL_VELOCITY, still);
        }
        alSourcefv(channel.source, AL_POSITION, position);
    }

    float GroupGain(uint32_t group) const
    {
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
        float gain = channel.mute ? 0.0f : channel.volume * GroupGain(channel.group);
        if (channel.mode & kAudio3D)
            gain *= channel.rolloffGain;
        alSourcef(channel.source, AL_GAIN, gain);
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
        return channel.active && channel.generation == handle.generation ? &channel : nullptr;
    }

    GroupRecord* FindGroup(AudioChannelGroup group)
    {
        if (group.id == 0 || group.id >= m_Groups.size() || !m_Groups[group.id].live)
            return nullptr;
        return &m_Groups[group.id];
    }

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

    static int FramesToUnit(uint64_t frames, const SoundRecord& record, AudioTimeUnit unit, unsigned& value)
    {
        uint64_t converted = 0;
        switch (unit)
        {
        case kAudioTimeMilliseconds:
            converted = record.sampleRate > 0 ? frames * 1000u / unsigned(record.sampleRate) : 0;
            break;
        case kAudioTimePCMFrames: converted = frames; break;
        case kAudioTimeRawBytes: converted = frames * unsigned(record.channels) * unsigned(record.bits / 8); break;
        default: return kAudioErrInvalidParam;
        }
        value = unsigned(std::min<uint64_t>(converted, 0xFFFFFFFFu));
        return kAudioOK;
    }

    AudioKitOptions m_Options;
    SteadyClock m_SteadyClock;
    AudioKitClock* m_Clock;
    std::recursive_mutex m_Lock;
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
    uint64_t m_Clock64 = 0;

    std::vector<ChannelSlot> m_Channels;
    std::vector<SoundRecord> m_Sounds;
    std::vector<bool> m_SoundLive;
    std::vector<GroupRecord> m_Groups;
    uint32_t m_MasterGroup = 0;

    AudioSystemCallback m_SystemCallback = nullptr;
    void* m_SystemCallbackData = nullptr;
    AudioRolloffCallback m_RolloffCallback = nullptr;
    float m_RolloffScale = 1.0f;
    AudioVector m_ListenerPosition;
};

KitLock::KitLock(OpenALAudioKit& kit) : m_Kit(kit)
{
    kit.Mutex().lock();
    kit.MakeCurrent();
}

KitLock::~KitLock() { m_Kit.Mutex().unlock(); }

} // namespace

std::unique_ptr<MixingAudioKit> CreateAudioKit(const AudioKitOptions& options)
{
    return std::unique_ptr<MixingAudioKit>(new OpenALAudioKit(options));
}
