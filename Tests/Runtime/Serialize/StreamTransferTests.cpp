// Writing and reading streams: the stored forms, resource images, and
// streams whose counts and ranges are not to be trusted.

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <unistd.h>

#include "Runtime/Utilities/File.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Serialize/SerializeTestUtility.h"

namespace
{
// Shared end of the corruption message. A count of exactly 1 in the tests below means that a
// damaged stream is reported once, not once per field.
const char* const kCorrupted = "is corrupted! Remove it and launch kestrom again!\n[Position out of bounds!]";

// The stored size is 24 bytes for three data bytes: 12 for the numbers, 4 + 3 for the array, one
// of padding, then the bit size and three more of padding.
struct PackedBitVectorLike
{
    DECLARE_SERIALIZE(PackedBitVector)
    UInt32 m_NumItems = 0;
    float m_Range = 0;
    float m_Start = 0;
    std::vector<UInt8> m_Data;
    UInt8 m_BitSize = 0;
};
template<class TransferFunction>
void PackedBitVectorLike::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_NumItems);
    TRANSFER(m_Range);
    TRANSFER(m_Start);
    TRANSFER(m_Data);
    TRANSFER(m_BitSize);
    transfer.Align();
}

// The members stand in the order Transfer names them, so the 16 bytes in memory follow the stored
// order. A change to one order needs the same change to the other.
struct Keyframe
{
    DECLARE_SERIALIZE_PLAIN_MEMORY(Keyframe)
    float time, value, inSlope, outSlope;
};
template<class TransferFunction>
void Keyframe::Transfer(TransferFunction& transfer)
{
    TRANSFER(time);
    TRANSFER(value);
    TRANSFER(inSlope);
    TRANSFER(outSlope);
}

enum class TestMode
{
    kOff = 0,
    kOn = 7
};

struct Everything
{
    DECLARE_SERIALIZE(Everything)
    SInt32 m_Int = 0;
    bool m_Flag = false;
    UInt8 m_Byte = 0;
    SInt16 m_Short = 0;
    TestMode m_Mode = TestMode::kOff;
    std::string m_Name;
    Vector3f m_Position{0, 0, 0};
    Quaternionf m_Rotation{0, 0, 0, 1};
    std::vector<std::string> m_Names;
    std::vector<Keyframe> m_Curve;
    std::map<std::string, PPtr<Object>> m_Container;
    std::set<PPtr<Object>> m_Scripts;
    dynamic_array<float> m_Samples;
    PPtr<Object> m_Reference;
};
template<class TransferFunction>
void Everything::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Int);
    TRANSFER(m_Flag);
    TRANSFER(m_Byte);
    // 4 + 1 + 1 bytes come before this, padded here to 8. No Align follows m_Short, so m_Mode
    // starts at offset 10.
    transfer.Align();
    TRANSFER(m_Short);
    TRANSFER(m_Mode);
    TRANSFER(m_Name);
    TRANSFER(m_Position);
    TRANSFER(m_Rotation);
    TRANSFER(m_Names);
    TRANSFER(m_Curve);
    TRANSFER(m_Container);
    TRANSFER(m_Scripts);
    TRANSFER(m_Samples);
    TRANSFER(m_Reference);
}

// A class that keeps its large arrays in the file's resource image.
struct ImageArrays
{
    DECLARE_SERIALIZE(ImageArrays)
    dynamic_array<float> m_Samples;
    std::string m_Text;
    SInt32 m_After = 0;
    ResourceImageKind m_Kind = kResourceImage;
};
template<class TransferFunction>
void ImageArrays::Transfer(TransferFunction& transfer)
{
    // The branch is compiled only for reading transfers; a writer stores both fields inline.
    if constexpr (TransferFunction::IsReading())
        transfer.SetActiveResourceImage(m_Kind);
    TRANSFER(m_Samples);
    // A transfer that uses the active image also clears it, so it has to be set again for the
    // second field.
    if constexpr (TransferFunction::IsReading())
        transfer.SetActiveResourceImage(m_Kind);
    TRANSFER(m_Text);
    TRANSFER(m_After);
}

// Taking int lets callers mix characters and values such as 0xF2 without narrowing errors; each is
// cut to its low byte.
std::vector<UInt8> Bytes(std::initializer_list<int> values)
{
    std::vector<UInt8> bytes;
    for (int value : values)
        bytes.push_back(UInt8(value));
    return bytes;
}

// A resource image file made for one test.
class ResourceImageFile
{
public:
    explicit ResourceImageFile(const std::vector<float>& contents)
    {
        // mkstemp replaces the X's in place, so the path must be a writable array. It also creates
        // and opens the file; the descriptor is closed because the contents are written by path.
        char path[] = "/tmp/kestrom-image-XXXXXX";
        int descriptor = mkstemp(path);
        EXPECT_NE(-1, descriptor);
        close(descriptor);
        m_Path = path;
        WriteBytesToFile(contents.data(), contents.size() * sizeof(float), m_Path);
    }
    ~ResourceImageFile() { std::remove(m_Path.c_str()); }
    const std::string& GetPath() const { return m_Path; }

private:
    std::string m_Path;
};
}  // namespace

TEST(StreamTransferTest, StoredFormsOfStringsAndPaddedStructures)
{
    TestNamedObject cube;
    // 4 + 4 bytes end on a boundary and need no padding, while "Hello" takes 4 + 5 = 9 and is
    // padded to 12.
    cube.m_Name = "Cube";
    EXPECT_EQ(Bytes({4, 0, 0, 0, 'C', 'u', 'b', 'e'}), WriteToBytes(cube));

    TestNamedObject five;
    five.m_Name = "Hello";
    EXPECT_EQ(Bytes({5, 0, 0, 0, 'H', 'e', 'l', 'l', 'o', 0, 0, 0}), WriteToBytes(five));
    TestNamedObject empty;
    EXPECT_EQ(Bytes({0, 0, 0, 0}), WriteToBytes(empty));

    PackedBitVectorLike packed;
    packed.m_NumItems = 2;
    packed.m_Data = {0xAA, 0xBB, 0xCC};
    packed.m_BitSize = 12;
    std::vector<UInt8> bytes = WriteToBytes(packed);
    ASSERT_EQ(24u, bytes.size());
    EXPECT_EQ(Bytes({3, 0, 0, 0, 0xAA, 0xBB, 0xCC, 0, 12, 0, 0, 0}), std::vector<UInt8>(bytes.begin() + 12, bytes.end()));
}

TEST(StreamTransferTest, EveryElementKindSurvivesARoundTrip)
{
    Everything written;
    written.m_Int = -123456;
    written.m_Flag = true;
    written.m_Byte = 200;
    written.m_Short = -2;
    written.m_Mode = TestMode::kOn;
    written.m_Name = "Player";
    written.m_Position = Vector3f(1.5f, -2, 3);
    written.m_Rotation = Quaternionf(0.5f, 0.5f, 0.5f, 0.5f);
    written.m_Names = {"a", "", "three"};
    written.m_Curve = {{0, 1, 2, 3}, {1, 5, 6, 7}};
    written.m_Container = {{"b", PPtr<Object>::FromInstanceID(-12)}, {"a", PPtr<Object>::FromInstanceID(4)}};
    written.m_Scripts = {PPtr<Object>::FromInstanceID(8), PPtr<Object>::FromInstanceID(-20)};
    written.m_Samples.push_back(0.25f);
    written.m_Samples.push_back(-1);
    written.m_Reference = PPtr<Object>::FromInstanceID(-14);

    std::vector<UInt8> bytes = WriteToBytes(written);
    Everything read;
    // An end position equal to the size shows that reader and writer agree on the layout to the
    // last byte.
    EXPECT_EQ(bytes.size(), ReadFromBytes(bytes, read));

    EXPECT_EQ(written.m_Int, read.m_Int);
    EXPECT_TRUE(read.m_Flag);
    EXPECT_EQ(200, read.m_Byte);
    EXPECT_EQ(-2, read.m_Short);
    EXPECT_EQ(TestMode::kOn, read.m_Mode);
    EXPECT_EQ("Player", read.m_Name);
    EXPECT_EQ(written.m_Position, read.m_Position);
    EXPECT_EQ(0.5f, read.m_Rotation.w);
    EXPECT_EQ(written.m_Names, read.m_Names);
    ASSERT_EQ(2u, read.m_Curve.size());
    EXPECT_EQ(7.0f, read.m_Curve[1].outSlope);
    EXPECT_EQ(written.m_Container, read.m_Container);
    EXPECT_EQ(written.m_Scripts, read.m_Scripts);
    ASSERT_EQ(2u, read.m_Samples.size());
    EXPECT_EQ(-1.0f, read.m_Samples[1]);
    // -14 is 0xFFFFFFF2, hence the bytes F2 FF FF FF in the check that follows.
    EXPECT_EQ(-14, read.m_Reference.GetInstanceID());

    // References without the file option are stored as (instance ID, 0).
    EXPECT_EQ(Bytes({0xF2, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}), std::vector<UInt8>(bytes.end() - 8, bytes.end()));
}

TEST(StreamTransferTest, EmptyContainerReadsOnlyItsCount)
{
    // The 9 after the zero count must stay unread, so the position is checked at 4 before End is
    // called.
    std::vector<UInt8> bytes = Bytes({0, 0, 0, 0, 9, 0, 0, 0});
    std::vector<SInt32> values = {1, 2, 3};
    MemoryCacher cache(bytes, UInt32(bytes.size()));
    BinaryReadTransfer transfer;
    transfer.GetCacheReader().InitRead(cache, 0, UInt32(bytes.size()));
    transfer.Transfer(values, "m_Values");
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(4u, transfer.GetCacheReader().GetPosition());
    transfer.GetCacheReader().End();
}

TEST(StreamTransferTest, StoredBoolsOtherThanZeroOrOneReadAsTrue)
{
    // A C++ bool may hold only 0 or 1, so the stored 2 has to be converted and not copied.
    std::vector<UInt8> bytes = Bytes({2});
    bool flag = false;
    ReadFromBytes(bytes, flag);
    EXPECT_TRUE(flag);
}

TEST(StreamTransferTest, ResourceImageArraysReferToTheImage)
{
    ResourceImageFile file({10, 11, 12, 13, 14, 15});
    ResourceImage image(file.GetPath(), false);
    ASSERT_EQ(24u, image.GetSize());
    ResourceImageGroup group;
    group.resourceImages[kResourceImage] = &image;

    std::vector<UInt8> bytes;
    // The size counts elements and the offset counts bytes: 8 / 4 = 2, so the array covers 12, 13
    // and 14.
    AppendSInt32(bytes, 3);  // m_Samples: ri_size
    AppendSInt32(bytes, 8);  //            ri_offset
    AppendSInt32(bytes, 1);  // m_Text: ri_size, ri_offset (the string keeps its contents)
    AppendSInt32(bytes, 0);
    AppendSInt32(bytes, 77);
    ImageArrays value;
    value.m_Text = "kept";
    EXPECT_EQ(20u, ReadFromBytes(bytes, value, group));

    ASSERT_EQ(3u, value.m_Samples.size());
    EXPECT_EQ(reinterpret_cast<float*>(image.GetData()) + 2, value.m_Samples.data());
    EXPECT_FALSE(value.m_Samples.owns_data());
    // Capacity equal to the size leaves no spare room, so the next push_back must allocate and
    // cannot write 99 over the image's 15.
    EXPECT_EQ(3u, value.m_Samples.capacity());
    EXPECT_EQ("kept", value.m_Text);
    EXPECT_EQ(77, value.m_After);

    // Growing copies into owned memory and leaves the image as it was.
    value.m_Samples.push_back(99);
    EXPECT_TRUE(value.m_Samples.owns_data());
    EXPECT_EQ(12.0f, value.m_Samples[0]);
    EXPECT_EQ(99.0f, value.m_Samples[3]);
    EXPECT_EQ(15.0f, reinterpret_cast<float*>(image.GetData())[5]);
}

TEST(StreamTransferTest, AnEmptyImageSlotArmsNothing)
{
    ImageArrays value;
    value.m_Kind = kGPUResourceImage;
    value.m_Samples.push_back(1);
    std::vector<UInt8> bytes = WriteToBytes(value);
    ImageArrays read;
    // ImageArrays asks for an image, but the default group has none, so the reader stays with the
    // inline form and the array owns its memory.
    EXPECT_EQ(bytes.size(), ReadFromBytes(bytes, read));  // no group at all
    ASSERT_EQ(1u, read.m_Samples.size());
    EXPECT_TRUE(read.m_Samples.owns_data());
}

TEST(StreamTransferTest, StreamedResourceRecordsWhereTheDataLies)
{
    // With true the contents are not loaded and GetData gives null; the tests below use only the
    // path.
    ResourceImage streamed("Data/sound.resource", true);
    EXPECT_EQ(nullptr, streamed.GetData());
    ResourceImageGroup group;
    group.resourceImages[kStreamingResourceImage] = &streamed;

    std::vector<UInt8> bytes;
    AppendSInt32(bytes, 4000);
    AppendSInt32(bytes, 128);
    MemoryCacher cache(bytes, UInt32(bytes.size()));
    BinaryReadTransfer transfer;
    transfer.GetCacheReader().InitRead(cache, 0, UInt32(bytes.size()));
    transfer.SetResourceImageGroup(group);
    StreamedResource resource;
    // No image is active yet, so the call fails and reads nothing: the final position is 8, the
    // two words of the second call.
    EXPECT_FALSE(transfer.TransferStreamedResource(resource));
    transfer.SetActiveResourceImage(kStreamingResourceImage);
    EXPECT_TRUE(transfer.TransferStreamedResource(resource));
    EXPECT_EQ(128u, resource.offset);
    EXPECT_EQ(4000u, resource.size);
    EXPECT_EQ("Data/sound.resource", resource.path);
    EXPECT_FALSE(transfer.HasActiveResourceImage());
    EXPECT_EQ(8u, transfer.GetCacheReader().End());
}

// Streams from a damaged or hostile file: the count or range is reported as
// corrupted data, nothing is sized from it, and nothing is read out of bounds.
TEST(StreamTransferTest, HostileCountsAreRejectedBeforeAnythingIsSized)
{
    struct Case
    {
        const char* what;
        SInt32 count;
        int bytesAfter;
    };
    // With 16 bytes left, 17 elements fail even at one byte each. 0x40000000 points of 12 bytes
    // come to 0x300000000, whose low 32 bits are 0, so a size computed in 32 bits would seem to
    // fit.
    const Case cases[] = {
        {"negative count", -1, 16},
        {"most negative count", INT32_MIN, 16},
        {"more elements than bytes left", 17, 16},
        {"a count that would need gigabytes", 0x40000000, 64},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<UInt8> bytes;
        AppendSInt32(bytes, c.count);
        bytes.resize(bytes.size() + size_t(c.bytesAfter), 0x41);

        LogCapture log;
        std::vector<std::string> strings;
        ReadFromBytes(bytes, strings);
        EXPECT_TRUE(strings.empty());
        EXPECT_EQ(1, log.Count(kCorrupted));

        log.Clear();
        std::vector<Vector3f> points;
        ReadFromBytes(bytes, points);
        EXPECT_TRUE(points.empty());
        EXPECT_EQ(1, log.Count(kCorrupted));

        log.Clear();
        std::string text;
        ReadFromBytes(bytes, text);
        EXPECT_TRUE(text.empty());
        // A single string reports its bad length through another message, so a different text is
        // counted.
        EXPECT_EQ(1, log.Count("MemoryStream"));
    }
}

// Strings take four stored bytes at least: a count of one a byte passes the
// first check, and the array stops at the first string read past the bytes
// instead of sizing every string the count claims.
TEST(StreamTransferTest, ElementsOfNoFixedSizeAreSizedAsTheyAreRead)
{
    const SInt32 claimed = 4000;
    std::vector<UInt8> bytes;
    AppendSInt32(bytes, claimed);
    bytes.resize(bytes.size() + size_t(claimed), 0);  // room for 1000 empty strings
    LogCapture log;
    std::vector<std::string> strings;
    ReadFromBytes(bytes, strings);
    // 4000 zero bytes hold 4000 / 4 = 1000 empty strings. One more may be added by the read that
    // runs out, hence 1001, and the capacity bound leaves room for growth by doubling.
    EXPECT_LE(strings.size(), 1001u);
    EXPECT_LE(strings.capacity(), 2048u) << "memory only for elements read";
    EXPECT_TRUE(log.Contains(kCorrupted));

    // A count that the bytes hold reads every element, whatever the array held.
    std::vector<UInt8> whole;
    AppendSInt32(whole, 3);
    for (int i = 0; i < 3; ++i)
        AppendSInt32(whole, 0);
    // Two hundred filled strings beforehand show that the array is cut to the count and that its
    // elements are overwritten.
    strings.assign(200, "old");
    ReadFromBytes(whole, strings);
    EXPECT_EQ(strings, std::vector<std::string>(3));
}

TEST(StreamTransferTest, HostileTypelessDataSizeReadsNothing)
{
    std::vector<UInt8> bytes;
    // The size claims 1000 bytes while only 4 follow. Starting the result at -1 shows that the
    // call itself stores the 0.
    AppendSInt32(bytes, 1000);
    AppendSInt32(bytes, 0);
    LogCapture log;
    MemoryCacher cache(bytes, UInt32(bytes.size()));
    BinaryReadTransfer transfer;
    transfer.GetCacheReader().InitRead(cache, 0, UInt32(bytes.size()));
    SInt32 size = -1;
    transfer.TransferTypelessData(size, "image data");
    EXPECT_EQ(0, size);
    EXPECT_EQ(1, log.Count(kCorrupted));
}

TEST(StreamTransferTest, ResourceImageRangesOutsideTheImageAreRejected)
{
    ResourceImageFile file({1, 2, 3, 4});
    ResourceImage image(file.GetPath(), false);
    ResourceImageGroup group;
    group.resourceImages[kResourceImage] = &image;

    struct Case
    {
        const char* what;
        UInt32 count;
        UInt32 offset;
    };
    // The image has 16 bytes. 8 + 12 = 20 and 16 + 4 = 20 pass its end. In 32 bits, 0xFFFFFFF8 +
    // 16 wraps to 8 and 0x40000001 * 4 to 4, which would both look in range.
    const Case cases[] = {
        {"runs past the end", 3, 8},
        {"starts past the end", 1, 16},
        {"offset wraps around 32 bits", 4, 0xFFFFFFF8u},
        {"element count wraps around 32 bits", 0x40000001u, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<UInt8> bytes;
        AppendSInt32(bytes, SInt32(c.count));
        AppendSInt32(bytes, SInt32(c.offset));
        AppendSInt32(bytes, 0);
        AppendSInt32(bytes, 0);
        AppendSInt32(bytes, 5);
        LogCapture log;
        ImageArrays value;
        // The old element must be gone afterwards: a refused range leaves an empty array, not the
        // previous contents.
        value.m_Samples.push_back(42);
        ReadFromBytes(bytes, value, group);
        EXPECT_TRUE(value.m_Samples.empty());
        EXPECT_TRUE(value.m_Samples.owns_data());
        EXPECT_EQ(1, log.Count(kCorrupted));
    }

    // The last element of the image is in range.
    std::vector<UInt8> bytes;
    AppendSInt32(bytes, 1);
    // 12 + 4 = 16 equals the image size, the largest end accepted.
    AppendSInt32(bytes, 12);
    AppendSInt32(bytes, 0);
    AppendSInt32(bytes, 0);
    AppendSInt32(bytes, 5);
    LogCapture log;
    ImageArrays value;
    ReadFromBytes(bytes, value, group);
    ASSERT_EQ(1u, value.m_Samples.size());
    EXPECT_EQ(4.0f, value.m_Samples[0]);
    EXPECT_EQ(0u, log.Size());
}

TEST(StreamTransferTest, AfterCorruptionTheRestOfTheObjectReadsAsZeros)
{
    Everything written;
    written.m_Int = 5;
    written.m_Name = "Player";
    written.m_Names = {"x", "y"};
    std::vector<UInt8> bytes = WriteToBytes(written);
    // Claim more names than the object has bytes for. Before them: m_Int,
    // m_Flag, m_Byte and padding (8), m_Short (2), m_Mode (4), "Player" (10),
    // m_Position (12), m_Rotation (16).
    size_t namesAt = 8 + 2 + 4 + 10 + 12 + 16;
    // The count was 2, stored as 02 00 00 00. Setting the two low bytes makes it 65,535, far more
    // than the bytes left.
    bytes[namesAt] = 0xFF;
    bytes[namesAt + 1] = 0xFF;

    LogCapture log;
    Everything read;
    // An element placed beforehand tells a field read as zero from one left alone: after the
    // corruption the count reads as 0 and empties the array.
    read.m_Samples.push_back(3);
    ReadFromBytes(bytes, read);
    EXPECT_EQ("Player", read.m_Name);
    EXPECT_TRUE(read.m_Names.empty());
    EXPECT_TRUE(read.m_Samples.empty());
    // The fields after m_Names read from the same damaged stream but add no further message.
    EXPECT_EQ(1, log.Count(kCorrupted));
}
