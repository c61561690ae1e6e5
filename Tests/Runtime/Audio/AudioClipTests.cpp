// Audio clips on the recording kit, their download and PCM callbacks, and a
// clip through the real kit.

#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioDownload.h"
#include "Tests/Platform/AudioKit/AudioTestData.h"
#include "Tests/Runtime/Audio/AudioTestSupport.h"

namespace
{

// A download whose bytes and progress are set by the test, so that each stage of a transfer can be
// held still and examined.
class DownloadDouble : public AudioDownload
{
public:
    // Lock adds one and Unlock takes one away, so a count of 0 after a callback shows that it gave
    // back the lock it took, on its failing paths too.
    void Lock() override { ++locks; }
    void Unlock() override { --locks; }
    const uint8_t* GetData() override { return bytes.data(); }
    size_t GetDataSize() override { return bytes.size(); }
    float GetProgress() override { return progress; }
    // Only notes the call. The double is a member of the fixture, so it must not delete itself
    // here.
    void Release() override { released = true; }

    std::vector<uint8_t> bytes;
    float progress = 0.0f;
    int locks = 0;
    bool released = false;
};

class AudioClipTest : public AudioManagerTest
{
protected:
    // Fills the clip with bytes of value 7, which are not encoded audio. That is enough for the
    // recording kit; the test on the real kit brings its own encoded data. Passing 0 bytes gives a
    // clip with nothing to load.
    AudioClip& MakeClip(int stream, int type, size_t bytes = 64)
    {
        AudioClip& clip = *Make<AudioClip>();
        clip.m_Stream = stream;
        clip.m_Type = type;
        clip.SetAudioData(std::vector<uint8_t>(bytes, 7));
        return clip;
    }

    // Outlives the clips, which give it back when they go.
    DownloadDouble download;
};

TEST_F(AudioClipTest, ModeBitsFollowHowTheClipIsHeld)
{
    // The bits expected in each row. A row then adds 2D or 3D, whether the kit opens memory, and
    // how the sound is created.
    const uint32_t kAlways = kAudioLoopNormal | kAudioSoftware | kAudioMPEGSearch | kAudio3DCustomRolloff;
    struct Case
    {
        const char* name;
        int stream, type;
        bool is3D, streamFile, download;
        uint32_t expected;
    } cases[] = {
        {"decoded on load", 0, kAudioTypeWAV, true, false, false, kAlways | kAudio3D | kAudioOpenMemory},
        {"2D decoded on load", 0, kAudioTypeWAV, false, false, false, kAlways | kAudio2D | kAudioOpenMemory},
        {"compressed MPEG", 1, kAudioTypeMPEG, true, false, false, kAlways | kAudio3D | kAudioOpenMemory | kAudioCreateCompressedSample},
        {"compressed Vorbis streams from memory", 1, kAudioTypeOggVorbis, true, false, false, kAlways | kAudio3D | kAudioOpenMemory | kAudioCreateStream},
        {"stream file", 2, kAudioTypeOggVorbis, true, true, false, kAlways | kAudio3D | kAudioCreateStream},
        {"download", 0, kAudioTypeWAV, false, false, true, kAlways | kAudio2D | kAudioCreateStream},
    };
    for (const Case& c : cases)
    {
        // Each clip gets 64 bytes in memory, including those that then become a stream file or a
        // user stream. Their rows lack kAudioOpenMemory, so those two ways of holding a clip take
        // precedence over its bytes.
        AudioClip& clip = MakeClip(c.stream, c.type);
        clip.m_3D = c.is3D;
        if (c.streamFile)
            clip.SetStreamFile("Data/sharedassets0.assets.streamingResourceImage", 128, 4096);
        if (c.download)
            clip.MakeUserStream();
        // The whole mask is compared, so a stray extra bit fails the row just as a missing one
        // does.
        EXPECT_EQ(c.expected, clip.GetMode()) << c.name;
    }
}

TEST_F(AudioClipTest, CreationRecordCarriesTheClipsFieldsAndWhereItsBytesLie)
{
    AudioClip& clip = MakeClip(0, kAudioTypeWAV, 300);
    clip.m_Format = kAudioFormatPCM16;
    AudioCreateSoundInfo info = clip.BuildCreateInfo();
    EXPECT_EQ(sizeof(AudioCreateSoundInfo), info.size);
    EXPECT_EQ(kAudioTypeWAV, info.suggestedSoundType);
    EXPECT_EQ(kAudioFormatPCM16, info.format);
    EXPECT_EQ(300u, info.length);
    EXPECT_EQ(0u, info.fileOffset);
    // The clip still had 300 bytes set in memory, yet the record must now describe the file range:
    // 50 bytes starting at 1000.
    clip.SetStreamFile("streamed", 1000, 50);
    info = clip.BuildCreateInfo();
    EXPECT_EQ(50u, info.length);
    EXPECT_EQ(1000u, info.fileOffset);
}

TEST_F(AudioClipTest, LoadingKeepsOnlyTheBytesThatStreamOrStayCompressed)
{
    StartManager();
    // With no bytes the load must fail before it reaches the kit, so no CreateSound is recorded
    // and no error is left on the manager.
    AudioClip& empty = MakeClip(0, kAudioTypeWAV, 0);
    EXPECT_FALSE(empty.LoadSound());
    EXPECT_EQ(0, kit->Count("CreateSound"));
    EXPECT_EQ(kAudioOK, manager->GetLastError());

    AudioClip& decoded = MakeClip(0, kAudioTypeWAV, 100);
    ASSERT_TRUE(decoded.LoadSound());
    // Once decoded, the sample lives in the kit. The clip drops its encoded bytes and reports no
    // memory of its own.
    EXPECT_TRUE(decoded.GetAudioData().empty());
    EXPECT_EQ(0u, decoded.GetRuntimeMemorySize());
    // The filler bytes describe no format, so the frequency, channels and length here are the
    // recording kit's answers, passed on by the clip.
    EXPECT_EQ(44100, decoded.GetFrequency());
    EXPECT_EQ(2, decoded.GetChannels());
    EXPECT_FLOAT_EQ(1.5f, decoded.GetLength());

    AudioClip& compressedStream = MakeClip(1, kAudioTypeOggVorbis, 100);
    ASSERT_TRUE(compressedStream.LoadSound());
    EXPECT_EQ(100u, compressedStream.GetAudioData().size());
    // Memory is counted by capacity, not size, because the vector may hold more than the 100 bytes
    // in use.
    EXPECT_EQ(compressedStream.GetAudioData().capacity(), compressedStream.GetRuntimeMemorySize());
}

TEST_F(AudioClipTest, SoftwareStreamGivesEachPlaybackItsOwnStreamAndReusesEndedOnes)
{
    StartManager();
    AudioClip& clip = MakeClip(1, kAudioTypeOggVorbis, 100);
    ASSERT_TRUE(clip.LoadSound());
    AudioChannel first = clip.CreateChannel(), second = clip.CreateChannel();
    ASSERT_TRUE(bool(first) && bool(second));
    ASSERT_EQ(2u, clip.GetStreamInstances().size());
    // A stream has a single read position, so two playbacks sharing one sound would pull it from
    // under each other.
    EXPECT_NE(kit->Find(first)->sound, kit->Find(second)->sound);

    const uint32_t firstSound = kit->Find(first)->sound;
    // Removing the recorded channel makes the handle stale, which is how the clip sees that a
    // playback has ended.
    kit->channels.erase(first.generation); // it ended
    AudioChannel third = clip.CreateChannel();
    // The third playback takes over the stream that the first one left, so the count stays at 2
    // instead of growing with each play.
    EXPECT_EQ(2u, clip.GetStreamInstances().size());
    EXPECT_EQ(firstSound, kit->Find(third)->sound);
    // The channel starts paused, which lets the caller set it up before it is heard.
    EXPECT_TRUE(kit->Find(third)->paused);
    EXPECT_EQ(uint32_t(kAudio3D), kit->Find(third)->mode);
}

TEST_F(AudioClipTest, DownloadWaitsForCompletionUnlessItStreamsWhileDownloading)
{
    StartManager();
    download.progress = 0.5f;
    AudioClip& clip = MakeClip(0, kAudioTypeMPEG, 0);
    // The false asks the clip to wait for the whole download; a later test passes true to stream
    // while it is still arriving.
    clip.SetDownload(&download, false);
    EXPECT_EQ(&clip, download.m_AudioClip);
    // At half progress nothing is attempted: the state stays kNotLoaded and the kit sees no call,
    // so a later try starts afresh.
    EXPECT_FALSE(clip.ReloadIfNeeded());
    EXPECT_EQ(AudioClip::kNotLoaded, clip.GetLoadState());
    EXPECT_EQ(0, kit->Count("CreateSound"));

    // The download's bytes stay empty throughout, so progress reaching 1 is the only change that
    // lets the load go ahead.
    download.progress = 1.0f;
    EXPECT_TRUE(clip.ReloadIfNeeded());
    EXPECT_EQ(AudioClip::kLoaded, clip.GetLoadState());
    ASSERT_EQ(1u, kit->createdModes.size());
    EXPECT_EQ(16384u, kit->createdInfos[0].decodeBufferSize);
    EXPECT_TRUE(kit->createdModes[0] & kAudioMPEGSearch);
    EXPECT_TRUE(kit->createdModes[0] & kAudioCreateStream);
}

TEST_F(AudioClipTest, DownloadFileCallbacksAnswerTheirCodes)
{
    const AudioFileCallbacks& callbacks = GetAudioDownloadFileCallbacks();
    void* handle = nullptr;
    unsigned size = 0;
    uint8_t buffer[64];
    unsigned read = 0;

    // Nothing yet, no progress, or an estimate past what a size holds: not ready.
    EXPECT_EQ(kAudioErrNotReady, callbacks.open(&download, &handle, &size));
    // With bytes but zero progress the total size cannot be estimated, since that would divide by
    // zero.
    download.bytes.assign(40, 9);
    EXPECT_EQ(kAudioErrNotReady, callbacks.open(&download, &handle, &size));
    // 40 bytes at this progress suggest 40 / 1e-9 = 4e10 bytes in all, more than a 32-bit unsigned
    // size can hold, so open must refuse instead of giving a wrapped value.
    download.progress = 1e-9f;
    EXPECT_EQ(kAudioErrNotReady, callbacks.open(&download, &handle, &size));
    EXPECT_EQ(0, download.locks);

    download.progress = 0.5f;
    ASSERT_EQ(kAudioOK, callbacks.open(&download, &handle, &size));
    // The size is estimated from what has arrived: 40 bytes at half progress make 80.
    EXPECT_EQ(80u, size);
    EXPECT_EQ(kAudioOK, callbacks.read(handle, buffer, 30, &read));
    EXPECT_EQ(30u, read);
    // Of the 40 bytes 30 are already read, so a request for 30 more yields the last 10 and reports
    // the end of the file along with them.
    EXPECT_EQ(kAudioErrFileEOF, callbacks.read(handle, buffer, 30, &read));
    EXPECT_EQ(10u, read);
    // The estimated size of 80 is the limit for seeking, so 81 is refused.
    EXPECT_EQ(kAudioErrFileCouldNotSeek, callbacks.seek(handle, 81));
    // 70 is inside the estimated 80 but past the 40 bytes received. The seek succeeds, and the
    // read that follows answers not ready instead of end of file, because those bytes may still
    // come.
    EXPECT_EQ(kAudioOK, callbacks.seek(handle, 70));
    EXPECT_EQ(kAudioErrNotReady, callbacks.read(handle, buffer, 1, &read));

    AudioClip& clip = MakeClip(0, kAudioTypeMPEG, 0);
    clip.SetDownload(&download, true);
    // Once the clip streams while downloading, even a seek back to the start is refused.
    EXPECT_EQ(kAudioErrFileCouldNotSeek, callbacks.seek(handle, 0));
    EXPECT_EQ(0, download.locks);
    EXPECT_EQ(kAudioOK, callbacks.close(handle));

    EXPECT_EQ(kAudioErrInvalidParam, callbacks.read(nullptr, buffer, 1, &read));
    EXPECT_EQ(kAudioErrInvalidParam, callbacks.seek(nullptr, 0));
    EXPECT_EQ(kAudioErrInvalidParam, callbacks.close(nullptr));
}

TEST_F(AudioClipTest, UserClipReadsWholeRequestsFromItsQueueOrNothing)
{
    AudioClip& clip = MakeClip(0, 0, 0);
    clip.MakeUserStream();
    const uint8_t queued[6] = {1, 2, 3, 4, 5, 6};
    // The queue is filled before any manager runs, so queueing and reading PCM do not depend on a
    // kit.
    clip.QueuePCM(queued, sizeof(queued));
    uint8_t out[8] = {};
    // Eight bytes are asked for and six are queued. The request is refused whole and takes
    // nothing, so the next read still starts at byte 1.
    EXPECT_EQ(kAudioErrNotReady, AudioClip::ReadPCMQueue(AudioSound(), out, 8, &clip));
    EXPECT_EQ(kAudioOK, AudioClip::ReadPCMQueue(AudioSound(), out, 4, &clip));
    EXPECT_EQ(0, std::memcmp(out, queued, 4));
    // Two bytes remain, fewer than the four wanted, so this is refused as well. The read of two
    // then gets 5 and 6, which shows that the refusals consumed nothing.
    EXPECT_EQ(kAudioErrNotReady, AudioClip::ReadPCMQueue(AudioSound(), out, 4, &clip));
    EXPECT_EQ(kAudioOK, AudioClip::ReadPCMQueue(AudioSound(), out, 2, &clip));
    EXPECT_EQ(5, out[0]);

    StartManager();
    ASSERT_TRUE(clip.LoadSound());
    // The clip was given no format, so one channel at 22050 Hz are its defaults for a user stream.
    EXPECT_EQ(22050, kit->createdInfos.back().frequency);
    EXPECT_EQ(1, kit->createdInfos.back().channels);
    EXPECT_TRUE(kit->createdModes.back() & kAudioOpenUser);
    // A user stream has no known end, so its length reads as 0.
    EXPECT_FLOAT_EQ(0.0f, clip.GetLength());
}

TEST_F(AudioClipTest, ClipDecodesAndPlaysThroughTheRealKit)
{
    // Set before StartManager, which is where the choice of kit takes effect.
    useRealKit = true;
    StartManager();
    AudioClip& clip = *Make<AudioClip>();
    clip.m_3D = false;
    clip.m_Type = kAudioTypeWAV;
    // 11025 frames at 22050 Hz give the half second checked below.
    clip.SetAudioData(MakeWAV(MakeSine(1, 22050, 11025, 440, 0.5f), 1, 22050, 16));
    ASSERT_TRUE(clip.LoadSound());
    EXPECT_EQ(22050, clip.GetFrequency());
    EXPECT_EQ(1, clip.GetChannels());
    EXPECT_FLOAT_EQ(0.5f, clip.GetLength());
    AudioChannel channel = clip.CreateChannel();
    bool paused = false;
    ASSERT_EQ(kAudioOK, manager->GetKit()->ChannelGetPaused(channel, paused));
    EXPECT_TRUE(paused);

    // A kit reset unloads and loads every clip again; one that streams from
    // memory from the bytes it kept.
    AudioClip& compressed = *Make<AudioClip>();
    compressed.m_Stream = AudioClip::kCompressedInMemory;
    compressed.m_Type = kAudioTypeOggVorbis;
    // 2205 frames at 22050 Hz last 0.1 seconds. The same length after the reset shows that the
    // clip was opened again from its kept bytes.
    compressed.SetAudioData(MakeVorbis(MakeSine(2, 22050, 2205, 440, 0.5f), 2, 22050));
    ASSERT_TRUE(compressed.LoadSound());
    manager->ReloadAudioSystem();
    EXPECT_TRUE(bool(compressed.GetSound()));
    EXPECT_FLOAT_EQ(0.1f, compressed.GetLength());
    bool playing = true;
    // The channel belonged to the kit before the reset, so its handle must be refused and not
    // taken for a channel of the new one.
    EXPECT_EQ(kAudioErrInvalidHandle, manager->GetKit()->ChannelIsPlaying(channel, playing));
}

} // namespace
