/*
 * Turns a clip's bytes into kit sounds and hands out channels that play them. The bytes come from
 * serialised data, a range of a streaming file, a download or a queue of raw PCM, and MakeSound
 * picks among these. GetMode decides between sample and stream, and loading, playing and unloading
 * follow that choice. Software streams are owned through m_StreamInstances, with m_Sound naming
 * one entry; otherwise m_Sound is the owner. The callbacks at the end let the kit read a growing
 * download like a file.
 */
#include "Runtime/Audio/AudioClip.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>

#include "Runtime/Audio/AudioDownload.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/JSONReadTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"

namespace
{

// In hertz. With one 16-bit channel, a second of sound takes 22050 * 2 = 44100 queued bytes.
const int kUserStreamFrequency = 22050;

// Types the kit can keep compressed in memory and decode as it plays.
bool IsCompressedSampleType(int type)
{
    switch (type)
    {
    case kAudioTypeAIFF:
    case kAudioTypeGCADPCM:
    case kAudioTypeIT:
    case kAudioTypeMOD:
    case kAudioTypeMPEG:
    case kAudioTypeS3M:
    case kAudioTypeWAV:
    case kAudioTypeXM:
    case kAudioTypeXMA:
        return true;
    default:
        return false;
    }
}

// Null while no manager exists, so callers test the result before they use the kit.
AudioManager* GetAudioManagerIfRunning() { return GetAudioManagerPtr(); }

} // namespace

AudioClip::AudioClip(BaseAllocator* allocator, ObjectCreationMode mode)
    : NamedObject(allocator, mode), m_Format(0), m_Type(0), m_3D(true), m_UseHardware(false), m_Stream(kDecompressOnLoad),
      m_Frequency(0), m_Channels(0), m_BitsPerSample(0), m_Download(nullptr), m_FromDownload(false),
      m_StreamWhileDownloading(false), m_UserStream(false), m_LoadState(kNotLoaded)
{
}

AudioClip::~AudioClip()
{
    // The sounds go first, because a download sound reads through m_Download, which is released
    // below.
    UnloadSound();
    if (m_Download != nullptr)
    {
        m_Download->m_AudioClip = nullptr;
        m_Download->Release();
    }
}

template<class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    // The order of these calls is the stored layout, so moving or inserting a field changes how
    // existing data reads.
    transfer.Transfer(m_Format, "m_Format", kNotEditableMask);
    transfer.Transfer(m_Type, "m_Type", kNotEditableMask);
    transfer.Transfer(m_3D, "m_3D", kNotEditableMask);
    transfer.Transfer(m_UseHardware, "m_UseHardware", kNotEditableMask);
    transfer.Align();
    transfer.Transfer(m_Stream, "m_Stream", kNotEditableMask);
    if constexpr (std::is_same<TransferFunction, BinaryReadTransfer>::value)
    {
        // A streamed clip keeps only where its bytes lie in the streaming image.
        if (m_Stream == kStreamFromDisc)
            transfer.SetActiveResourceImage(kStreamingResourceImage);
        // On success the path is set and the inline bytes are dropped, which makes GetMode and
        // BuildCreateInfo take their file branch. Otherwise reading goes on to the inline
        // m_AudioData below.
        StreamedResource resource;
        if (transfer.TransferStreamedResource(resource))
        {
            m_StreamFile.offset = resource.offset;
            m_StreamFile.size = resource.size;
            m_StreamFile.path = resource.path;
            m_AudioData.clear();
            return;
        }
    }
    if constexpr (std::is_same<TransferFunction, JSONReadTransfer>::value)
    {
        // Sources give the bytes whole, usually as the file beside them.
        SInt32 size = 0;
        // The first call yields the byte count, the buffer is sized to it, and only then can the
        // second call fill it.
        transfer.TransferTypelessData(size, "m_AudioData");
        m_AudioData.resize(size_t(size));
        transfer.TransferTypelessDataBytes(size, m_AudioData.data());
        return;
    }
    transfer.Transfer(m_AudioData, "m_AudioData");
    transfer.Align();
}

IMPLEMENT_OBJECT_SERIALIZE(AudioClip)

void AudioClip::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Bit 2: loaded on the loading thread, which loads the sound itself.
    if ((mode & 2) == 0)
        LoadSound();
}

void AudioClip::AwakeFromLoadThreaded() { LoadSound(); }

void AudioClip::SetStreamFile(const std::string& path, uint32_t offset, uint32_t size)
{
    m_StreamFile.path = path;
    m_StreamFile.offset = offset;
    m_StreamFile.size = size;
}

void AudioClip::SetDownload(AudioDownload* download, bool streamWhileDownloading)
{
    // Setting the same download again must not release it, since the clip goes on using it. No
    // reference is added here: the caller's reference passes to the clip.
    if (m_Download != nullptr && m_Download != download)
    {
        m_Download->m_AudioClip = nullptr;
        m_Download->Release();
    }
    m_Download = download;
    if (download != nullptr)
        download->m_AudioClip = this;
    m_FromDownload = true;
    m_StreamWhileDownloading = streamWhileDownloading;
}

void AudioClip::MakeUserStream()
{
    m_FromDownload = true;
    m_UserStream = true;
}

void AudioClip::QueuePCM(const uint8_t* bytes, size_t size)
{
    // The lock keeps ReadPCMQueue from copying out of the vector while this insertion may be
    // moving its storage.
    std::lock_guard<std::mutex> lock(m_PCMQueueMutex);
    m_PCMQueue.insert(m_PCMQueue.end(), bytes, bytes + size);
}

int AudioClip::ReadPCMQueue(AudioSound, void* data, unsigned bytes, void* userData)
{
    AudioClip& clip = *static_cast<AudioClip*>(userData);
    std::lock_guard<std::mutex> lock(clip.m_PCMQueueMutex);
    // A request is met in full or not at all. With 3000 bytes queued and 4096 asked for, nothing
    // is copied and the 3000 stay for the next call.
    if (clip.m_PCMQueue.size() < bytes)
        return kAudioErrNotReady;
    std::memcpy(data, clip.m_PCMQueue.data(), bytes);
    // Erasing moves the remaining bytes to the front, so the cost of each read grows with the
    // backlog.
    clip.m_PCMQueue.erase(clip.m_PCMQueue.begin(), clip.m_PCMQueue.begin() + bytes);
    return kAudioOK;
}

// ---- Modes and creation ------------------------------------------------------------------

uint32_t AudioClip::GetMode() const
{
    uint32_t mode = kAudioLoopNormal | kAudioSoftware | kAudioMPEGSearch | kAudio3DCustomRolloff | (m_3D ? kAudio3D : kAudio2D);
    // Downloads and stream files are always streams, whatever m_Stream says, and lack
    // kAudioOpenMemory because their bytes are not in m_AudioData.
    if (m_FromDownload || !m_StreamFile.path.empty())
        return mode | kAudioCreateStream;
    // Gives a fully decoded sample. A clip marked kStreamFromDisc but without a stream file also
    // ends up here and is played from its inline bytes.
    if (m_Stream != kCompressedInMemory)
        return mode | kAudioOpenMemory;
    // Bytes kept compressed become one shared sample if the kit can decode the type while playing.
    // Other types are opened as streams over the same memory, so CreateChannel needs one sound per
    // playback.
    return mode | kAudioOpenMemory | (IsCompressedSampleType(m_Type) ? kAudioCreateCompressedSample : kAudioCreateStream);
}

AudioCreateSoundInfo AudioClip::BuildCreateInfo() const
{
    AudioCreateSoundInfo info;
    info.suggestedSoundType = m_Type;
    info.format = m_Format;
    info.frequency = m_Frequency;
    info.channels = m_Channels;
    // The file range and the inline bytes exclude each other. A stream file with offset 4096 and
    // size 50000 gives length 50000 and fileOffset 4096; 50000 inline bytes give the same length
    // with fileOffset 0.
    const bool hasStreamFile = !m_StreamFile.path.empty();
    info.length = hasStreamFile ? m_StreamFile.size : m_AudioData.size();
    info.fileOffset = hasStreamFile ? m_StreamFile.offset : 0;
    return info;
}

// Picks the source in a fixed order: download, user PCM, stream file, inline bytes. An empty sound
// means that there is no manager, that the source is not ready or that creation failed; LoadSound
// reports each of these as false.
AudioSound AudioClip::MakeSound()
{
    AudioManager* manager = GetAudioManagerIfRunning();
    if (manager == nullptr)
        return AudioSound();
    if (m_FromDownload && m_Download != nullptr)
    {
        // Without streaming, the sound waits for the whole download. At progress 0.99 the result
        // is still empty, and ReloadIfNeeded can try again later.
        if (!m_StreamWhileDownloading && m_Download->GetProgress() != 1.0f)
            return AudioSound();
        return manager->CreateDownloadSound(*m_Download, m_3D, m_Type, m_Format, m_Frequency, m_Channels);
    }
    if (m_FromDownload && m_UserStream)
    {
        m_Frequency = kUserStreamFrequency;
        m_Channels = 1;
        return manager->CreateUserSound(*this, m_3D);
    }
    if (!m_StreamFile.path.empty())
        return manager->CreateSound(m_StreamFile.path.c_str(), BuildCreateInfo(), GetMode(), m_UseHardware);
    if (m_AudioData.empty())
        return AudioSound();
    // The name argument carries the address of the bytes here, and info.length tells how many
    // there are. A stream goes on reading from that address, so m_AudioData has to stay unchanged
    // while such a sound lives.
    AudioSound sound = manager->CreateSound(reinterpret_cast<const char*>(m_AudioData.data()), BuildCreateInfo(),
                                            GetMode(), m_UseHardware);
    // Samples hold their own data now; a kit reset reads the bytes again.
    if (sound && !IsStreamMode())
        std::vector<uint8_t>().swap(m_AudioData);
    return sound;
}

bool AudioClip::LoadSound()
{
    // Releasing first makes a repeated load harmless to ownership: no earlier sound or stream
    // instance is left behind without an owner.
    UnloadSound();
    m_Sound = MakeSound();
    if (!m_Sound)
        return false;
    m_LoadState = kLoaded;
    // The first stream enters the list with an empty channel, which CreateChannel treats as free,
    // so the first playback uses it instead of making another.
    if (IsSoftwareStream())
        m_StreamInstances.emplace_back(m_Sound, AudioChannel());
    // The manager must exist at this point, since MakeSound returns an empty sound without one.
    AudioKit& kit = *GetAudioManager().GetKit();
    int type = 0, format = 0;
    float frequency = 0;
    // What the kit found in the data replaces the stored channel count, bit depth and frequency,
    // and BuildCreateInfo uses the new channels and frequency for later sounds. The type and
    // format go to locals, so m_Type and m_Format keep their stored values.
    kit.SoundGetFormat(m_Sound, type, format, m_Channels, m_BitsPerSample);
    kit.SoundGetDefaults(m_Sound, frequency);
    m_Frequency = int(frequency);
    if (IsStreamMode() && m_UseHardware)
    {
        // A hardware stream is made when it plays.
        kit.ReleaseSound(m_Sound);
        m_Sound = AudioSound();
    }
    return true;
}

void AudioClip::UnloadSound()
{
    AudioManager* manager = GetAudioManagerIfRunning();
    AudioKit* kit = manager != nullptr ? manager->GetKit() : nullptr;
    if (kit != nullptr)
    {
        // For software streams m_Sound is also one of the entries, so releasing both would release
        // it twice. The list therefore takes precedence and m_Sound is released only when the list
        // is empty.
        if (!m_StreamInstances.empty())
        {
            for (const std::pair<AudioSound, AudioChannel>& instance : m_StreamInstances)
            {
                kit->ChannelStop(instance.second);
                kit->ReleaseSound(instance.first);
            }
        }
        else if (m_Sound)
            kit->ReleaseSound(m_Sound);
    }
    // The handles are dropped even when the kit is already gone, so nothing can use them
    // afterwards.
    m_StreamInstances.clear();
    m_Sound = AudioSound();
}

bool AudioClip::ReloadIfNeeded()
{
    // Only download-backed clips are retried. For the others true means that no retry applies, not
    // that a sound exists.
    if (!m_FromDownload || m_LoadState == kLoaded)
        return true;
    if (!LoadSound())
    {
        m_LoadState = kNotLoaded;
        return false;
    }
    return true;
}

// Rebuilds the sound after the kit lost it. A decoded or compressed sample gave up its bytes in
// MakeSound and must fetch them from disk, while clips that still have bytes, a file path or a
// download can load directly. If the disk read fails, LoadSound runs with what is left.
void AudioClip::ReloadAfterReset()
{
    // Reading the stored bytes again wakes the clip, which loads its sound.
    if (m_AudioData.empty() && m_StreamFile.path.empty() && !m_FromDownload && IsPersistent() &&
        GetPersistentManager().ReloadFromDisk(*this))
        return;
    LoadSound();
}

// ---- Playing -----------------------------------------------------------------------------

AudioChannel AudioClip::CreateChannel()
{
    AudioManager* manager = GetAudioManagerIfRunning();
    if (manager == nullptr || manager->GetKit() == nullptr)
        return AudioChannel();
    AudioKit& kit = *manager->GetKit();
    AudioChannel channel;
    // A sample can play on many channels at once, so all playbacks share m_Sound. Streams have a
    // single read position and need the branches below.
    if (!IsStreamMode())
        channel = manager->PlaySound(m_Sound, true);
    else if (m_StreamWhileDownloading || m_UseHardware)
    {
        // One playback at a time: the sound is made afresh for it.
        if (m_Sound)
            kit.ReleaseSound(m_Sound);
        // A hardware stream is created straight from the file or the bytes, because LoadSound
        // released its own after reading the format. A clip that streams while downloading goes
        // through MakeSound to reach its download, even when hardware is requested.
        m_Sound = m_UseHardware && !m_StreamWhileDownloading
                      ? manager->CreateSound(m_StreamFile.path.empty() ? reinterpret_cast<const char*>(m_AudioData.data())
                                                                       : m_StreamFile.path.c_str(),
                                             BuildCreateInfo(), GetMode(), m_UseHardware)
                      : MakeSound();
        if (m_Sound)
            channel = manager->PlaySound(m_Sound, true);
    }
    else
    {
        // One independent stream per simultaneous playback.
        for (std::pair<AudioSound, AudioChannel>& instance : m_StreamInstances)
        {
            bool playing = false;
            // An instance is skipped only if the kit confirms that it is playing. An empty channel
            // or a failed query, as for a channel that has ended, counts as free.
            if (instance.second && kit.ChannelIsPlaying(instance.second, playing) == kAudioOK && playing)
                continue;
            // m_Sound follows the instance used last, so GetSound and GetLength refer to it. If no
            // channel comes back, the loop tries the next free instance.
            m_Sound = instance.first;
            channel = manager->PlaySound(m_Sound, true);
            if (channel)
            {
                instance.second = channel;
                break;
            }
        }
        if (!channel)
        {
            AudioSound sound = m_StreamFile.path.empty()
                                   ? manager->CreateSound(reinterpret_cast<const char*>(m_AudioData.data()),
                                                          BuildCreateInfo(), GetMode(), m_UseHardware)
                                   : manager->CreateSound(m_StreamFile.path.c_str(), BuildCreateInfo(), GetMode(),
                                                          m_UseHardware);
            if (sound)
            {
                m_Sound = sound;
                channel = manager->PlaySound(sound, true);
                // The entry is stored even if no channel was obtained. That way UnloadSound still
                // releases the sound, and a later playback can reuse it.
                m_StreamInstances.emplace_back(sound, channel);
            }
        }
    }
    if (channel)
        kit.ChannelSetMode(channel, m_3D ? kAudio3D : kAudio2D);
    return channel;
}

float AudioClip::GetLength() const
{
    AudioManager* manager = GetAudioManagerIfRunning();
    // Zero stands for an unknown length: a user stream has no fixed end, and a hardware stream has
    // no sound until it is played.
    if (m_UserStream || !m_Sound || manager == nullptr || manager->GetKit() == nullptr)
        return 0.0f;
    unsigned milliseconds = 0;
    manager->GetKit()->SoundGetLength(m_Sound, milliseconds, kAudioTimeMilliseconds);
    return float(milliseconds) / 1000.0f;
}

// Counts reserved capacity rather than bytes in use, and reports 0 for the other loading kinds
// even while they hold inline bytes.
size_t AudioClip::GetRuntimeMemorySize() const { return m_Stream == kCompressedInMemory ? m_AudioData.capacity() : 0; }

// ---- Download file callbacks -------------------------------------------------------------

namespace
{

// The kit's view of one open download, with its own read position. The download is borrowed, not
// referenced, so it must outlive the handle.
struct DownloadHandle
{
    AudioDownload* download;
    unsigned position;
    unsigned estimatedSize;
};

int OpenDownload(void* userData, void** handle, unsigned* fileSize)
{
    AudioDownload* download = static_cast<AudioDownload*>(userData);
    if (download == nullptr || handle == nullptr)
        return kAudioErrInvalidParam;
    // Size and progress are read under one lock so that they describe the same moment and the
    // estimate is consistent.
    download->Lock();
    const size_t downloaded = download->GetDataSize();
    const double progress = download->GetProgress();
    // The size is estimated from what has come so far; without progress
    // (or past what a size can hold) there is nothing to estimate yet.
    const double estimate = progress > 0.0 ? double(downloaded) / progress : 0.0;
    // For example, 30000 bytes at progress 0.25 give an estimate of 120000. The negated comparison
    // also turns away a progress that is not a number, and the upper bound keeps the cast to
    // unsigned in range.
    if (downloaded == 0 || !(progress > 0.0) || estimate >= double(std::numeric_limits<unsigned>::max()))
    {
        download->Unlock();
        return kAudioErrNotReady;
    }
    DownloadHandle* opened = new DownloadHandle{download, 0, unsigned(estimate)};
    download->Unlock();
    *handle = opened;
    if (fileSize != nullptr)
        *fileSize = opened->estimatedSize;
    return kAudioOK;
}

int CloseDownload(void* handle)
{
    if (handle == nullptr)
        return kAudioErrInvalidParam;
    delete static_cast<DownloadHandle*>(handle);
    return kAudioOK;
}

int ReadDownload(void* handle, void* buffer, unsigned bytes, unsigned* bytesRead)
{
    if (handle == nullptr)
        return kAudioErrInvalidParam;
    DownloadHandle& opened = *static_cast<DownloadHandle*>(handle);
    opened.download->Lock();
    const size_t downloaded = opened.download->GetDataSize();
    // A seek is limited by the estimated size, not by what has arrived, so the position may lie
    // ahead of the data. This test also keeps the unsigned subtraction below from wrapping.
    if (downloaded < opened.position)
    {
        opened.download->Unlock();
        return kAudioErrNotReady;
    }
    const unsigned copied = unsigned(std::min<size_t>(bytes, downloaded - opened.position));
    if (copied != 0)
        std::memcpy(buffer, opened.download->GetData() + opened.position, copied);
    opened.position += copied;
    opened.download->Unlock();
    if (bytesRead != nullptr)
        *bytesRead = copied;
    // A short read still delivers its bytes. With 60000 bytes there, position 58000 and 4096 asked
    // for, 2000 are copied and reported along with the end-of-file code.
    return copied < bytes ? kAudioErrFileEOF : kAudioOK;
}

int SeekDownload(void* handle, unsigned position)
{
    if (handle == nullptr)
        return kAudioErrInvalidParam;
    DownloadHandle& opened = *static_cast<DownloadHandle*>(handle);
    AudioClip* clip = opened.download->m_AudioClip;
    // While a clip streams its download, reading only moves forward. Otherwise any position up to
    // and including the estimated size is accepted, even if its bytes have yet to arrive.
    if ((clip != nullptr && clip->StreamsWhileDownloading()) || position > opened.estimatedSize)
        return kAudioErrFileCouldNotSeek;
    opened.position = position;
    return kAudioOK;
}

} // namespace

const AudioFileCallbacks& GetAudioDownloadFileCallbacks()
{
    // Built once on first use; the returned reference stays valid for later calls.
    static const AudioFileCallbacks s_Callbacks = [] {
        AudioFileCallbacks callbacks;
        callbacks.open = OpenDownload;
        callbacks.close = CloseDownload;
        callbacks.read = ReadDownload;
        callbacks.seek = SeekDownload;
        return callbacks;
    }();
    return s_Callbacks;
}
