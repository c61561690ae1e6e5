// Clips in files: built by the data tool from bytes beside the source, read
// back through the persistent manager, streamed from a streaming resource
// image, and read again after a kit reset dropped their bytes. The real kit
// runs on manual output.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Platform/AudioKit/AudioTestData.h"
#include "Tests/Tools/DataTool/DataToolTestSupport.h"

// Left empty because the tests below install the real kit through the audio manager's factory and
// bind no double here.
void BindDataToolTestDoubles() {}

namespace
{

class AudioClipDataTest : public DataToolTest
{
protected:
    void SetUp() override
    {
        DataToolTest::SetUp();
        // The factory goes in before the manager is produced and woken, so the kit it makes is the
        // one with manual output, which advances only when asked to render.
        AudioManager::SetKitFactory([]() -> std::unique_ptr<AudioKit> {
            AudioKitOptions options;
            options.output = kAudioOutputManual;
            return CreateAudioKit(options);
        });
        m_Manager = static_cast<AudioManager*>(Object::Produce(ClassID(AudioManager), 0, nullptr, CreateNormal));
        // Registered before it wakes, so that code reached from AwakeFromLoad can already find
        // this manager through the context.
        SetManagerPtrInContext(ManagerContext::kAudioManager, m_Manager);
        m_Manager->AwakeFromLoad(kAwakeFromMainThreadLoad);
    }
    void TearDown() override
    {
        // The base fixture cleans up while the manager is still registered and alive, so anything
        // it lets go can still reach it. The context pointer is then cleared before the manager is
        // destroyed, so it never points at a dead object.
        DataToolTest::TearDown();
        SetManagerPtrInContext(ManagerContext::kAudioManager, nullptr);
        DestroySingleObject(m_Manager);
        // The factory is held statically rather than by this manager, so without this line it
        // would carry over into later tests.
        AudioManager::SetKitFactory(nullptr);
    }

    void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        // The stream is a temporary: it closes at the end of this statement, so the bytes are on
        // disk before the caller builds or opens the file.
        std::ofstream(AppendPathName(Folder(), name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    static std::string ClipSource(const std::string& audioData)
    {
        // audioData is spliced in as raw JSON, not as a quoted string, so callers pass a whole
        // object such as {"file": "beep.wav"}. The closing text ends the fields, the object, the
        // array and the root in that order.
        return R"({"objects": [{"name": "Beep", "class": "AudioClip", "id": 1, "fields": {"m_Name": "Beep",
                  "m_Type": 20, "m_3D": false, "m_Stream": 0, "m_AudioData": )" + audioData + "}}]}";
    }

    AudioManager* m_Manager = nullptr;
};

TEST_F(AudioClipDataTest, BuiltClipLoadsAndAKitResetReadsItsDroppedBytesAgain)
{
    // 4410 frames at 22050 Hz last 0.2 seconds, the length expected below both before and after
    // the reset.
    WriteFile("beep.wav", MakeWAV(MakeSine(1, 22050, 4410, 1000, 0.5f), 1, 22050, 16));
    ASSERT_TRUE(Build({{AppendPathName(Folder(), "level.json"), ClipSource(R"({"file": "beep.wav"})")}})) << m_Errors[0];

    AudioClip* clip = LoadAs<AudioClip>("level", 1);
    ASSERT_NE(nullptr, clip);
    ASSERT_TRUE(bool(clip->GetSound()));
    EXPECT_FLOAT_EQ(0.2f, clip->GetLength());
    EXPECT_TRUE(clip->GetAudioData().empty()); // a decoded sample keeps no bytes

    // The clip holds no encoded bytes at this point, so a sound after the reset can only come from
    // reading the built data again.
    m_Manager->ReloadAudioSystem();
    ASSERT_TRUE(bool(clip->GetSound()));
    EXPECT_FLOAT_EQ(0.2f, clip->GetLength());
}

TEST_F(AudioClipDataTest, DataToolRefusesByteFilesOutsideTheSourcesFolder)
{
    // The first path climbs out of the folder and the second is absolute. On a Unix host the
    // second names a file that exists, so its refusal cannot be put down to absence. The third
    // stays inside the folder but was never written.
    const char* names[] = {R"({"file": "../beep.wav"})", R"({"file": "/etc/passwd"})", R"({"file": "missing.wav"})"};
    for (const char* name : names)
    {
        EXPECT_FALSE(Build({{AppendPathName(Folder(), "level.json"), ClipSource(name)}})) << name;
        // The error has to name the field, so that whoever wrote the source can tell which value
        // was refused.
        EXPECT_TRUE(ErrorsContain("m_AudioData")) << name;
    }
}

TEST_F(AudioClipDataTest, StreamedClipPlaysFromItsPlaceInTheStreamingImage)
{
    // The image holds other bytes first; the clip names its range.
    std::vector<uint8_t> image(100, 0xEE);
    // 8820 stereo frames at 44100 Hz last 0.2 seconds. They land after the 100 filler bytes, which
    // is why the stored offset below is 100; reading from the image's start would meet 0xEE
    // instead of a WAV header.
    std::vector<uint8_t> wav = MakeWAV(MakeSine(2, 44100, 8820, 1000, 0.5f), 2, 44100, 16);
    image.insert(image.end(), wav.begin(), wav.end());
    WriteFile("level.streamingResourceImage", image);
    ResourceImage streamed(AppendPathName(Folder(), "level.streamingResourceImage"), true);
    ResourceImageGroup group;
    // The group keeps a plain pointer to the image on this stack frame, so the image must stay
    // alive as long as the clip may stream from it.
    group.resourceImages[kStreamingResourceImage] = &streamed;

    // The stored form of a clip whose bytes stream: "ri_size" and "ri_offset" stand for m_AudioData.
    const SInt32 fields[] = {4, 0x70656542 /* "Beep" */, 0 /* m_Format */, kAudioTypeWAV, 0 /* m_3D, m_UseHardware, align */,
                             AudioClip::kStreamFromDisc, SInt32(wav.size()), 100};
    // The eight 4-byte values make 32 bytes. The name is its length, 4, followed by its letters;
    // on a little-endian host the low byte 0x42 comes first, so they read B, e, e, p. The one zero
    // after the type covers both flags and their padding.
    std::vector<UInt8> bytes(reinterpret_cast<const UInt8*>(fields), reinterpret_cast<const UInt8*>(fields) + sizeof(fields));
    MemoryCacher cache(bytes, UInt32(bytes.size()));
    BinaryReadTransfer transfer;
    transfer.GetCacheReader().InitRead(cache, 0, UInt32(bytes.size()));
    // Attached before the read, so that the stored size and offset can be matched to the streaming
    // image while the fields are transferred.
    transfer.SetResourceImageGroup(group);
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(ClassID(AudioClip), 0, nullptr, CreateNormal));
    clip->TransferRead(transfer);
    // Ending at exactly 32 shows that the clip read the fields in this layout. A field too many,
    // too few or wrongly aligned would leave the reader elsewhere.
    EXPECT_EQ(bytes.size(), transfer.GetCacheReader().End());
    EXPECT_EQ("Beep", std::string(clip->GetName()));
    EXPECT_TRUE(clip->GetAudioData().empty());

    ASSERT_TRUE(clip->LoadSound());
    EXPECT_TRUE(clip->GetMode() & kAudioCreateStream);
    EXPECT_FLOAT_EQ(0.2f, clip->GetLength());
    EXPECT_EQ(2, clip->GetChannels());
    // Two playbacks of one streamed clip need a stream each, hence the two instances counted
    // below.
    AudioChannel first = clip->CreateChannel(), second = clip->CreateChannel();
    EXPECT_TRUE(bool(first) && bool(second));
    EXPECT_EQ(2u, clip->GetStreamInstances().size());
    // The clip was produced directly rather than by a fixture's maker, so the test destroys it
    // itself, while the image and the manager it used are still alive.
    DestroySingleObject(clip);
}

TEST_F(AudioClipDataTest, AScenesListenerAndLoopingSourceComeBackWithTheirCurves)
{
    WriteFile("tone.wav", MakeWAV(MakeSine(1, 22050, 2205, 220, 0.2f), 1, 22050, 16));
    // Objects refer to each other by name, and the build turns the names into references. In
    // m_Component the number before each name is the component's class: 4 for the transforms, 81
    // for the listener and 82 for the source.
    const std::string scene = R"({"objects": [
        {"name": "Camera", "class": "GameObject", "id": 1, "fields": {"m_Name": "Camera", "m_IsActive": true,
         "m_Component": [{"first": 4, "second": "CameraTransform"}, {"first": 81, "second": "Ear"}]}},
        {"name": "CameraTransform", "class": "Transform", "id": 2, "fields": {"m_GameObject": "Camera"}},
        {"name": "Ear", "class": "AudioListener", "id": 3, "fields": {"m_GameObject": "Camera", "m_Enabled": true}},
        {"name": "Music", "class": "GameObject", "id": 4, "fields": {"m_Name": "Music", "m_IsActive": true,
         "m_Component": [{"first": 4, "second": "MusicTransform"}, {"first": 82, "second": "Speaker"}]}},
        {"name": "MusicTransform", "class": "Transform", "id": 5, "fields": {"m_GameObject": "Music"}},
        {"name": "Speaker", "class": "AudioSource", "id": 6, "fields": {"m_GameObject": "Music", "m_Enabled": true,
         "m_audioClip": "Tone", "m_Volume": 0.5, "Loop": true, "rolloffMode": 2, "MaxDistance": 40,
         "rolloffCustomCurve": {"m_Curve": [{"time": 0, "value": 1, "inSlope": 0, "outSlope": 0},
                                            {"time": 40, "value": 0, "inSlope": 0, "outSlope": 0}],
                                "m_PreInfinity": 2, "m_PostInfinity": 2}}},
        {"name": "Tone", "class": "AudioClip", "id": 7, "fields": {"m_Name": "Tone", "m_Type": 20, "m_3D": false,
         "m_Stream": 0, "m_AudioData": {"file": "tone.wav"}}}]})";
    ASSERT_TRUE(Build({{AppendPathName(Folder(), "level.json"), scene}})) << m_Errors[0];

    AudioSource* source = LoadAs<AudioSource>("level", 6);
    ASSERT_NE(nullptr, source);
    ASSERT_NE(nullptr, LoadAs<AudioListener>("level", 3));
    // Comparing pointers shows that the source's reference led to the very object that loading id
    // 7 gives, not to a second copy.
    EXPECT_EQ(LoadAs<AudioClip>("level", 7), source->GetClip());
    EXPECT_TRUE(source->GetLoop());
    // The scene does not set this field, so the value checked is the default that survives
    // loading.
    EXPECT_TRUE(source->GetPlayOnAwake());
    EXPECT_FLOAT_EQ(0.5f, source->GetVolume());
    EXPECT_FLOAT_EQ(40.0f, source->GetMaxDistance());
    ASSERT_EQ(2, source->GetRolloffCurve().GetKeyCount());
    // With flat slopes at (0, 1) and (40, 0) the curve is symmetric about its middle. At distance
    // 20, t = 0.5 and the Hermite form 2t³ - 3t² + 1 gives 0.25 - 0.75 + 1 = 0.5.
    EXPECT_FLOAT_EQ(0.5f, source->GetRolloffGain(20.0f));
    EXPECT_EQ(1, source->GetPanLevelCurve().GetKeyCount()); // left out: the default one key of 1
}

} // namespace
