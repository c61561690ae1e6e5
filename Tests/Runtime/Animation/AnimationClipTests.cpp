/*
 * Checks how an animation clip works out its range, orders its events, is stored plain and
 * compressed, and gets rid of damage when it wakes. Expected bytes are put together by hand with
 * Bytes and compared with what the writer gives. Damaged compressed curves go through
 * StoredCompressedClip, which writes a clip's fields in the clip's own order, and are then read
 * into a real clip. The damage tests call AwakeFromLoad before they look at the result, and they
 * count log messages, so a fault reported twice fails as well as one passed over.
 */
#include "Runtime/Animation/AnimationClip.h"

#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Animation/AnimationTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestUtility.h"
#include "Tests/Tools/DataTool/DataToolTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

namespace
{

// Each key holds the identity rotation, so just the times differ. That is enough for tests about
// ranges and about how times are stored.
AnimationClip::QuaternionCurve RotationCurve(const char* path, const std::vector<float>& times)
{
    AnimationClip::QuaternionCurve entry;
    entry.path = path;
    for (float time : times)
    {
        KeyframeTpl<Quaternionf> key(time, Quaternionf(0, 0, 0, 1));
        entry.curve.AddKey(key);
    }
    return entry;
}

// Little-endian words and strings as the writer lays them out.
class Bytes
{
public:
    // Copies the value's bytes as they lie in memory, so the words are little-endian because the
    // machine is.
    Bytes& Int(SInt32 value) { return Raw(&value, 4); }
    Bytes& Float(float value) { return Raw(&value, 4); }
    Bytes& Floats(std::initializer_list<float> values)
    {
        for (float value : values)
            Float(value);
        return *this;
    }
    // Writes the length, the characters without a closing zero, and then zeros up to the next
    // multiple of four. "Go" takes 4 + 2 + 2 = 8 bytes, and "Root" takes 4 + 4 = 8 without any
    // padding.
    Bytes& String(const std::string& text)
    {
        Int(SInt32(text.size()));
        Raw(text.data(), text.size());
        return Align();
    }
    Bytes& Byte(UInt8 value) { return Raw(&value, 1); }
    // Counts from the start of this buffer, so the padding is right just when the buffer starts
    // where the stored object starts.
    Bytes& Align()
    {
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
        return *this;
    }
    const std::vector<UInt8>& Get() const { return m_Bytes; }

private:
    Bytes& Raw(const void* data, size_t size)
    {
        const UInt8* bytes = static_cast<const UInt8*>(data);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + size);
        return *this;
    }
    std::vector<UInt8> m_Bytes;
};

// A clip's stored fields with the compressed rotation curves given as they
// are, so that damaged records can be written.
struct StoredCompressedClip
{
    // The name and the curve's path "Bone" come back in the error message that
    // DamagedCompressedCurvesAreDropped counts.
    DECLARE_SERIALIZE(StoredCompressedClip)
    std::string name = "Damaged";
    bool compressed = true;
    std::vector<CompressedAnimationCurve> curves;
};

// The names and their order have to follow the clip's own stored form, since the bytes are read
// back as a clip. A field added to the clip has to be added here at the same place. Fields that
// don't matter to the test are written from empty locals.
template <class TransferFunction>
void StoredCompressedClip::Transfer(TransferFunction& transfer)
{
    std::vector<AnimationClip::QuaternionCurve> none;
    std::vector<AnimationClip::Vector3Curve> noVectors;
    std::vector<AnimationClip::FloatCurve> noFloats;
    std::vector<AnimationEvent> noEvents;
    float sampleRate = 60;
    int wrapMode = 0;
    AABB bounds;
    transfer.Transfer(name, "m_Name");
    transfer.Transfer(compressed, "m_Compressed");
    // The flag before it takes a single byte, so three bytes of padding follow before the next
    // count.
    transfer.Align();
    transfer.Transfer(none, "m_RotationCurves");
    transfer.Transfer(curves, "m_CompressedRotationCurves");
    transfer.Transfer(noVectors, "m_PositionCurves");
    transfer.Transfer(noVectors, "m_ScaleCurves");
    transfer.Transfer(noFloats, "m_FloatCurves");
    transfer.Transfer(sampleRate, "m_SampleRate");
    transfer.Transfer(wrapMode, "m_WrapMode");
    transfer.Transfer(bounds, "m_Bounds");
    transfer.Transfer(noEvents, "m_Events");
}

} // namespace

// ---- Range and events ----------------------------------------------------------

TEST_F(AnimationClipTest, RangeSpansCurvesAndEvents)
{
    AnimationClip* empty = MakeClip();
    // Without curves or events the range falls back to 0 to 1 instead of being empty.
    EXPECT_EQ(std::make_pair(0.0f, 1.0f), empty->GetRange());

    AnimationClip* onlyEvent = MakeClip();
    onlyEvent->AddEvent(MakeEvent(2.5f, "Hit"));
    // A lone event gives a range without length: both ends lie at its time.
    EXPECT_EQ(std::make_pair(2.5f, 2.5f), onlyEvent->GetRange());

    AnimationClip* mixed = MakeClip();
    mixed->GetFloatCurves().push_back(MakeFloatCurve("a", 0.5f, 2.0f));
    mixed->GetRotationCurves().push_back(RotationCurve("r", {-1.0f, 1.0f}));
    mixed->GetPositionCurves().push_back(AnimationClip::Vector3Curve());  // no keys: no part in the range
    // The curves were pushed straight into the clip's lists, so the clip has to be told of the
    // change. The curves span 0.5 to 2 and -1 to 1, which gives -1 to 2 together. The event added
    // below widens that to 3 without such a call.
    mixed->ClipWasModified();
    EXPECT_EQ(std::make_pair(-1.0f, 2.0f), mixed->GetRange());
    mixed->AddEvent(MakeEvent(3.0f, "Late"));
    EXPECT_EQ(std::make_pair(-1.0f, 3.0f), mixed->GetRange());
}

TEST_F(AnimationClipTest, AnEventAtAnExistingTimeGoesBeforeIt)
{
    AnimationClip* clip = MakeClip();
    clip->AddEvent(MakeEvent(1.0f, "first"));
    clip->AddEvent(MakeEvent(0.5f, "early"));
    // The new event goes in front of the one already at 1.0, so the order is early, second, first.
    // Waking behaves differently: there, events at the same time keep their order.
    clip->AddEvent(MakeEvent(1.0f, "second"));
    ASSERT_EQ(3u, clip->GetEvents().size());
    EXPECT_EQ("early", clip->GetEvents()[0].functionName);
    EXPECT_EQ("second", clip->GetEvents()[1].functionName);
    EXPECT_EQ("first", clip->GetEvents()[2].functionName);
}

// ---- Stored form ---------------------------------------------------------------

TEST_F(AnimationClipTest, StoredFieldsComeInTheirOrder)
{
    AnimationClip* clip = MakeClip("Walk");
    AnimationClip::QuaternionCurve rotation = RotationCurve("Root", {0.25f});
    clip->GetRotationCurves().push_back(rotation);
    AnimationClip::FloatCurve property;
    property.attribute = "a";
    property.classID = 21;
    property.curve.AddKey(Keyframe(1.0f, 2.0f));
    clip->GetFloatCurves().push_back(property);
    clip->SetWrapMode(kWrapModeLoop);
    clip->SetBounds(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));
    AnimationEvent event = MakeEvent(0.5f, "Go");
    event.intParameter = 7;
    clip->AddEvent(event);

    std::vector<UInt8> written;
    WriteObjectToVector(*clip, written);

    Bytes expected;
    // The flag is one byte, and Align fills it up to a whole word.
    expected.String("Walk").Byte(0).Align();                    // m_Name, m_Compressed
    // One curve with one key of 13 floats: the time 0.25, four for the value (0, 0, 0, 1), and
    // four zeros for each of the two slopes.
    expected.Int(1)                                              // m_RotationCurves
        .Int(1).Floats({0.25f, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}).Int(2).Int(2)  // curve
        .String("Root");                                         // path
    // Three empty lists, each stored as just its count of 0.
    expected.Int(0).Int(0).Int(0);                               // compressed, position, scale
    // A key of a float curve takes four floats: time 1, value 2 and two slopes of 0. The script at
    // the end is an empty reference, stored as two zero words.
    expected.Int(1)                                              // m_FloatCurves
        .Int(1).Floats({1, 2, 0, 0}).Int(2).Int(2)               // curve
        .String("a").String("").Int(21).Int(0).Int(0);           // attribute, path, classID, script
    // The 2 is kWrapModeLoop as set above. The bounds are two vectors of three floats, in the
    // order in which they were given.
    expected.Float(60).Int(2).Floats({1, 2, 3, 4, 5, 6});        // rate, wrap mode, bounds
    // The 7 is intParameter, the one field set apart from the time and the name; the event's other
    // fields are written at their defaults.
    expected.Int(1).Float(0.5f).String("Go").String("").Int(0).Int(0).Float(0).Int(7).Int(0);  // events
    EXPECT_EQ(expected.Get(), written);

    TypeTree tree;
    GenerateTypeTree(*clip, tree);
    EXPECT_EQ(3, tree.version);
    const TypeTree* compressed = FindTypeTreeNodeByPath(tree, "m_Compressed");
    ASSERT_NE(nullptr, compressed);
    // The flag has to be marked as not editable in the type tree. The mask is applied first, so
    // other flags on the node don't matter.
    EXPECT_EQ(UInt32(kNotEditableMask), compressed->metaFlags & kNotEditableMask);
    const TypeTree* script = FindTypeTreeNodeByPath(tree, "m_FloatCurves.Array.data.script");
    ASSERT_NE(nullptr, script);
    EXPECT_EQ("PPtr<MonoScript>", script->typeName);
    // Follows the path down to the bit size of the packed times, so the layout of a compressed
    // curve is described even though this clip holds none.
    ASSERT_NE(nullptr, FindTypeTreeNodeByPath(tree, "m_CompressedRotationCurves.Array.data.m_Times.m_BitSize"));
}

TEST_F(AnimationClipTest, CompressedRotationCurvesComeBackQuantised)
{
    AnimationClip* clip = MakeClip("Negative");
    clip->SetCompressed(true);
    // Starts before zero, which the compressed form can't hold. The whole curve is moved by 0.5 so
    // that its first key lies at 0: -0.5, 0 and 1 become 0, 0.5 and 1.5.
    clip->GetRotationCurves().push_back(RotationCurve("early", {-0.5f, 0.0f, 1.0f}));
    AnimationClip::QuaternionCurve truncated = RotationCurve("truncated", {0.0f, 0.016f});
    // A w of -1 is the same rotation as a w of 1, but the sign has to come back as it was, because
    // the curve blends between the stored numbers.
    KeyframeTpl<Quaternionf> flipped(0.5f, Quaternionf(0, 0, 0, -1));
    flipped.inSlope = flipped.outSlope = Quaternionf(0.25f, 0, 0, 0);
    truncated.curve.AddKey(flipped);
    clip->GetRotationCurves().push_back(truncated);

    LogCapture log;
    std::vector<UInt8> bytes;
    // The flag asks for the form used in files, and that is where compression takes place. The
    // copy at the end of the test is written without it.
    WriteObjectToVector(*clip, bytes, kReadWriteFromSerializedFile);
    EXPECT_EQ(1, log.Count("Animation Clip Negative contains negative time keys. This may cause your animation to look "
                           "wrong, as negative time keys are not supported in compressed animation clips!"));

    AnimationClip* read = MakeClip();
    ReadObjectFromVector(*read, bytes, kReadWriteFromSerializedFile);
    read->AwakeFromLoad(kAwakeFromMainThreadLoad);
    ASSERT_EQ(2u, read->GetRotationCurves().size());
    const AnimationCurveQuat& shifted = read->GetRotationCurves()[0].curve;
    ASSERT_EQ(3, shifted.GetKeyCount());
    EXPECT_FLOAT_EQ(0.0f, shifted.GetKey(0).time);
    EXPECT_FLOAT_EQ(0.5f, shifted.GetKey(1).time);
    EXPECT_FLOAT_EQ(1.5f, shifted.GetKey(2).time);

    const AnimationCurveQuat& quantised = read->GetRotationCurves()[1].curve;
    ASSERT_EQ(3, quantised.GetKeyCount());
    // Times are cut down to hundredths and not rounded: 0.016 comes back as 0.01, where rounding
    // would give 0.02.
    EXPECT_FLOAT_EQ(0.01f, quantised.GetKey(1).time);
    const Quaternionf value = quantised.GetKey(2).value;
    EXPECT_NEAR(-1.0f, value.w, 1e-3f);
    EXPECT_NEAR(0.0f, value.x, 2e-3f);
    // Equal slopes are stored once and read back equal.
    EXPECT_EQ(quantised.GetKey(2).inSlope, quantised.GetKey(2).outSlope);
    EXPECT_NEAR(0.25f, quantised.GetKey(2).inSlope.x, 0.01f);
    EXPECT_EQ("truncated", read->GetRotationCurves()[1].path);

    // Copies in memory keep the keys exactly.
    AnimationClip* copy = MakeClip();
    std::vector<UInt8> copied;
    WriteObjectToVector(*clip, copied);
    ReadObjectFromVector(*copy, copied);
    // Compared exactly, although the clip is marked as compressed: without the file flag the keys
    // are written as they are.
    EXPECT_EQ(0.016f, copy->GetRotationCurves()[1].curve.GetKey(1).time);
}

class AnimationClipFileTest : public DataToolTest
{
protected:
    void SetUp() override
    {
        // The engine has to be running before the base class sets up its part.
        EnsureDataToolEngineStarted();
        DataToolTest::SetUp();
    }
};

TEST_F(AnimationClipFileTest, TheToolsCompressedFixtureReadsBackWithinQuantisation)
{
    // Copied into the test's own folder, where LoadAs looks for it by its bare name.
    std::filesystem::copy_file(KESTROM_ANIMATION_FIXTURE_DIR "/clips.assets", Folder() + "/clips.assets");
    AnimationClip* clip = LoadAs<AnimationClip>("clips.assets", 1);
    ASSERT_NE(nullptr, clip);
    EXPECT_TRUE(clip->GetCompressed());
    EXPECT_EQ(kWrapModeLoop, clip->GetWrapMode());
    ASSERT_EQ(1u, clip->GetRotationCurves().size());
    const AnimationCurveQuat& curve = clip->GetRotationCurves()[0].curve;
    EXPECT_EQ("Arm", clip->GetRotationCurves()[0].path);
    ASSERT_EQ(3, curve.GetKeyCount());
    const float times[3] = {0.0f, 0.5f, 1.25f};
    // The last rotation has a negative w and so would show a sign lost in packing.
    const Quaternionf values[3] = {Quaternionf(0, 0, 0, 1), Quaternionf(0, 0.7071068f, 0, 0.7071068f),
                                   Quaternionf(0.5f, -0.5f, 0.5f, -0.5f)};
    for (int i = 0; i < 3; ++i)
    {
        // The times are whole hundredths, so the cut to hundredths takes nothing away from them.
        EXPECT_FLOAT_EQ(times[i], curve.GetKey(i).time) << i;
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(values[i][c], curve.GetKey(i).value[c], 5e-3f) << i << "," << c;  // 9 bits: 2/511 a step
    }
    // Slopes over [-1, 1] in 6 bits: within a step of 2/63; in and out differ at key 1.
    EXPECT_NEAR(1.0f, curve.GetKey(1).inSlope.y, 2.0f / 63.0f);
    EXPECT_NEAR(-1.0f, curve.GetKey(1).outSlope.y, 2.0f / 63.0f);
    EXPECT_EQ(kWrapModeLoop, curve.GetPostInfinity());

    ASSERT_EQ(1u, clip->GetPositionCurves().size());
    EXPECT_EQ(Vector3f(3, 1, 2), clip->GetPositionCurves()[0].curve.EvaluateClamp(1.0f));
    ASSERT_EQ(1u, clip->GetFloatCurves().size());
    EXPECT_EQ(108, clip->GetFloatCurves()[0].classID);
    ASSERT_EQ(2u, clip->GetEvents().size());
    EXPECT_EQ("right", clip->GetEvents()[1].data);
    // The range ends at 1.5, past the last rotation key at 1.25, so the clip's other curves or its
    // events take part in it.
    EXPECT_EQ(std::make_pair(0.0f, 1.5f), clip->GetRange());
}

// ---- Damaged clips -------------------------------------------------------------

TEST_F(AnimationClipTest, WakingMendsDamagedCurvesAndEvents)
{
    struct Case
    {
        const char* what;
        // time, value, inSlope, outSlope of each stored key, in stored order
        std::vector<std::array<float, 4>> keys;
        const char* message;  // null: no error
        int keyCountAfter;
    };
    // Keys that are merely out of order can be saved by sorting. A time or value that is not
    // finite, or a NaN or negative infinite slope, costs the curve all its keys. A positive
    // infinite slope is allowed, since it marks a step, and it has to pass without a message.
    const Case cases[] = {
        {"unsorted finite times are sorted", {{1, 1, 0, 0}, {0, 0, 0, 0}, {2, 2, 0, 0}}, "are not in time order", 3},
        {"a NaN time", {{0, 0, 0, 0}, {kNaN, 1, 0, 0}}, "whose time or value is not finite", 0},
        {"an infinite time", {{0, 0, 0, 0}, {kInf, 1, 0, 0}}, "whose time or value is not finite", 0},
        {"an infinite value", {{0, -kInf, 0, 0}, {1, 1, 0, 0}}, "whose time or value is not finite", 0},
        {"a NaN slope", {{0, 0, 0, 0}, {1, 1, kNaN, 0}}, "a NaN or negative infinite slope", 0},
        {"a -inf slope", {{0, 0, 0, -kInf}, {1, 1, 0, 0}}, "a NaN or negative infinite slope", 0},
        {"a +inf slope is a step", {{0, 0, 0, kInf}, {1, 1, 0, 0}}, nullptr, 2},
        {"no keys at all", {}, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        // The keys as a file holds them: no sorting on the way in.
        Bytes stored;
        stored.Int(SInt32(c.keys.size()));
        for (const std::array<float, 4>& key : c.keys)
            stored.Floats({key[0], key[1], key[2], key[3]});
        stored.Int(2).Int(2);
        std::vector<UInt8> raw = stored.Get();
        AnimationClip::FloatCurve entry;
        entry.path = "Body/Arm";
        entry.attribute = "m_Weight";
        ReadFromBytes(raw, entry.curve);
        AnimationClip* clip = MakeClip("Hurt");
        // The curve itself stays in the clip even when its keys are dropped, which is why it can
        // still be looked up by its index after waking.
        clip->GetFloatCurves().push_back(entry);

        LogCapture log;
        clip->AwakeFromLoad(kAwakeFromMainThreadLoad);
        const AnimationCurve& curve = clip->GetFloatCurves()[0].curve;
        EXPECT_EQ(c.keyCountAfter, curve.GetKeyCount()) << c.what;
        if (c.message != nullptr)
        {
            // One message per damaged curve, and it has to name the clip, the attribute and the
            // path, so that the curve can be found.
            EXPECT_EQ(1, log.Count(c.message)) << c.what;
            EXPECT_EQ(1, log.Count("Animation clip \"Hurt\"")) << c.what;
            EXPECT_EQ(1, log.Count("\"m_Weight\" at path \"Body/Arm\"")) << c.what;
        }
        else
        {
            EXPECT_EQ(0u, log.Size()) << c.what;
        }
        // Times must rise strictly, so two keys at the same time would fail too. The loop does
        // nothing for a curve without keys.
        for (int i = 1; i < curve.GetKeyCount(); ++i)
            EXPECT_LT(curve.GetKey(i - 1).time, curve.GetKey(i).time) << c.what;
        // Every time evaluates to something finite.
        for (float t : {-1.0f, 0.5f, 3.0f, kNaN, kInf})
            EXPECT_TRUE(std::isfinite(curve.Evaluate(t))) << c.what << " at " << t;
    }
}

TEST_F(AnimationClipTest, WakingDropsEventsWithoutATimeAndSortsTheRest)
{
    AnimationClip* clip = MakeClip("Events");
    // Assigned straight to the list, since AddEvent would put the events in order on the way in.
    clip->GetEvents() = {MakeEvent(2.0f, "late"), MakeEvent(kNaN, "never"), MakeEvent(0.5f, "early"),
                         MakeEvent(2.0f, "late too")};
    LogCapture log;
    clip->AwakeFromLoad(kAwakeFromMainThreadLoad);
    EXPECT_EQ(1, log.Count("1 events without a time are dropped"));
    ASSERT_EQ(3u, clip->GetEvents().size());
    EXPECT_EQ("early", clip->GetEvents()[0].functionName);
    // Both events lie at 2.0 and keep the order they were stored in, so the sort has to be a
    // stable one.
    EXPECT_EQ("late", clip->GetEvents()[1].functionName);
    EXPECT_EQ("late too", clip->GetEvents()[2].functionName);
    // The range is worked out from the three events that are left; the NaN has no part in it.
    EXPECT_EQ(std::make_pair(0.5f, 2.0f), clip->GetRange());
}

TEST_F(AnimationClipTest, DamagedCompressedCurvesAreDropped)
{
    // A sound record of two keys to damage one field at a time.
    ::QuaternionCurve record;
    // record is the global curve type that CompressQuatCurve takes, not the
    // AnimationClip::QuaternionCurve used in the tests above.
    record.path = "Bone";
    for (int i = 0; i < 2; ++i)
        record.keys.push_back(QuaternionKeyframe{float(i) * 0.5f, Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, 0, 0),
                                                 Quaternionf(0, 0, 0, 0)});
    CompressedAnimationCurve sound;
    sound.CompressQuatCurve(record);

    struct Case
    {
        const char* what;
        // A plain function pointer is enough, as none of the lambdas below captures anything.
        void (*damage)(CompressedAnimationCurve&);
    };
    // The sound record has two keys and so two times, two values and 2 * 4 = 8 slopes. A value
    // count of 1 or 7 slopes no longer fits that, and no item of 33 bits fits a 32-bit word. The
    // first case changes nothing: it shows that the record itself reads well, so a drop in the
    // others comes from the damage.
    const Case cases[] = {
        {"nothing", [](CompressedAnimationCurve&) {}},
        {"a value count that is not the key count", [](CompressedAnimationCurve& c) { c.m_Values.m_NumItems = 1; }},
        {"fewer than four slopes per key", [](CompressedAnimationCurve& c) { c.m_Slopes.m_NumItems = 7; }},
        {"a bit size of 33", [](CompressedAnimationCurve& c) { c.m_Times.m_BitSize = 33; }},
        {"data a byte short", [](CompressedAnimationCurve& c) { c.m_Values.m_Data.pop_back(); }},
        {"a count near 2^32 over 4 data bytes",
         [](CompressedAnimationCurve& c) {
             // Times and values agree on their count here, but four data bytes hold 32 bits, far
             // too few for 4294967280 items. The curve has to be turned down before room is made
             // for that many keys.
             c.m_Times.m_NumItems = 0xFFFFFFF0u;
             c.m_Times.m_Data.assign(4, 0xFF);
             c.m_Values.m_NumItems = 0xFFFFFFF0u;
             c.m_Values.m_Data.assign(4, 0xFF);
         }},
    };
    for (const Case& c : cases)
    {
        StoredCompressedClip stored;
        // The sound curve comes first and the damaged one second, so each case also shows that one
        // bad curve does not take its neighbour with it: 1 of 2 is left.
        stored.curves = {sound, sound};
        c.damage(stored.curves[1]);
        std::vector<UInt8> bytes = WriteToBytes(stored);
        AnimationClip* clip = MakeClip();
        LogCapture log;
        ReadObjectFromVector(*clip, bytes, kReadWriteFromSerializedFile);
        clip->AwakeFromLoad(kAwakeFromMainThreadLoad);
        const bool undamaged = std::string(c.what) == "nothing";
        EXPECT_EQ(undamaged ? 2u : 1u, clip->GetRotationCurves().size()) << c.what;
        EXPECT_EQ(undamaged ? 0 : 1, log.Count("Animation clip \"Damaged\": the compressed rotation curve at path \"Bone\" is damaged"))
            << c.what;
        // The curve that is left is the sound one, with both of its keys.
        EXPECT_EQ(2, clip->GetRotationCurves()[0].curve.GetKeyCount()) << c.what;
    }
}
