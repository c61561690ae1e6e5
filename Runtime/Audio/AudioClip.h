#pragma once
// AudioClip: the sound asset. It keeps the encoded bytes (or where to find
// them), decides how the kit holds them (decoded sample, compressed sample or
// stream), owns the kit sounds made from them and hands out paused channels
// to the sources that play it. Clip bytes are untrusted decoder input.

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/BaseClasses/NamedObject.h"

class AudioDownload;

class AudioClip : public NamedObject
{
    DECLARE_OBJECT_CLASS(AudioClip, NamedObject)
    DECLARE_OBJECT_SERIALIZE()

public:
    AudioClip(BaseAllocator* allocator, ObjectCreationMode mode);

    // Loading kinds of m_Stream.
    enum
    {
        kDecompressOnLoad = 0,
        kCompressedInMemory = 1,
        kStreamFromDisc = 2,
    };
    // m_LoadState.
    enum
    {
        kLoaded = 0,
        kNotLoaded = 3,
    };

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded();

    bool LoadSound();
    void UnloadSound();
    bool ReloadIfNeeded();
    void ReloadAfterReset();
    AudioChannel CreateChannel();
    float GetLength() const;
    size_t GetRuntimeMemorySize() const;
    uint32_t GetMode() const;
    AudioCreateSoundInfo BuildCreateInfo() const;

    // ---- Sources of bytes ------------------------------------------------------------------

    void SetAudioData(std::vector<uint8_t> bytes) { m_AudioData = std::move(bytes); }
    const std::vector<uint8_t>& GetAudioData() const { return m_AudioData; }
    void SetStreamFile(const std::string& path, uint32_t offset, uint32_t size);
    // A download-backed clip; the clip takes a reference it gives back with Release.
    void SetDownload(AudioDownload* download, bool streamWhileDownloading);
    // A clip fed with raw 16-bit PCM through QueuePCM (22050 Hz mono).
    void MakeUserStream();
    void QueuePCM(const uint8_t* bytes, size_t size);
    static int ReadPCMQueue(AudioSound sound, void* data, unsigned bytes, void* clip);
    bool StreamsWhileDownloading() const { return m_StreamWhileDownloading; }
    bool IsUserStream() const { return m_UserStream; }

    AudioSound GetSound() const { return m_Sound; }
    int GetLoadState() const { return m_LoadState; }
    int GetFrequency() const { return m_Frequency; }
    int GetChannels() const { return m_Channels; }
    int GetBitsPerSample() const { return m_BitsPerSample; }
    const std::vector<std::pair<AudioSound, AudioChannel>>& GetStreamInstances() const { return m_StreamInstances; }

    int m_Format;
    int m_Type;
    bool m_3D;
    bool m_UseHardware;
    int m_Stream;

protected:
    ~AudioClip() override;

private:
    struct StreamFile
    {
        uint32_t offset = 0;
        uint32_t size = 0;
        std::string path;
    };

    AudioSound MakeSound();
    bool IsStreamMode() const { return (GetMode() & kAudioCreateStream) != 0; }
    bool IsSoftwareStream() const { return IsStreamMode() && !m_UseHardware && !m_StreamWhileDownloading; }

    std::vector<uint8_t> m_AudioData;
    int m_Frequency;
    int m_Channels;
    int m_BitsPerSample;
    StreamFile m_StreamFile;
    AudioDownload* m_Download;
    bool m_FromDownload;
    bool m_StreamWhileDownloading;
    bool m_UserStream;
    std::vector<uint8_t> m_PCMQueue;
    std::mutex m_PCMQueueMutex;
    AudioSound m_Sound;
    int m_LoadState;
    std::vector<std::pair<AudioSound, AudioChannel>> m_StreamInstances;
};
