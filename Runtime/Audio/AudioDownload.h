#pragma once
// The web download that can supply a clip's bytes as they arrive: the
// downloader implements it. The kit's stream thread reads it through the
// clip's file callbacks under the download's own lock.

#include <cstddef>
#include <cstdint>

class AudioClip;

class AudioDownload
{
public:
    virtual ~AudioDownload() = default;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // The bytes downloaded so far; valid while locked.
    virtual const uint8_t* GetData() = 0;
    virtual size_t GetDataSize() = 0;
    // 0..1.
    virtual float GetProgress() = 0;
    // The clip gives its reference back.
    virtual void Release() = 0;

    // The clip made from this download; cleared by the clip's destructor.
    AudioClip* m_AudioClip = nullptr;
};

// The kit's file callbacks over a download (user data: the download).
struct AudioFileCallbacks;
const AudioFileCallbacks& GetAudioDownloadFileCallbacks();
