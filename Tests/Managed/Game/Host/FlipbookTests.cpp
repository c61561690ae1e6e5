// The flipbook animator on a real material: cells as texture offset and
// scale, mirrored cells, wrapped cell numbers, sequence timing and the
// sheets that cannot play.

#include <gtest/gtest.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <vector>

#include "Runtime/Math/Vector2.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Managed/Game/Host/GameTestHost.h"

namespace
{

// Plays a script-side flipbook through FlipbookChecks and reads back the texture offset and scale
// it leaves in a native material. Setup hands the scripts a source material and gets back the one
// on show, whose _MainTex entry the tests inspect. A test then shows a cell directly or starts a
// sequence and steps frames of 1/30 s, so the timing checks count frames.
class Flipbook : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // The name must be initialised first, because it is the key of the entry stored below and
        // of each later lookup.
        m_Sheet.Init("_MainTex");
        Material* shared = m_Made.Produce<Material>();
        shared->GetSavedProperties().m_TexEnvs[SerializedPropertyName(m_Sheet)] = KestromTexEnv();
        void* arguments[] = {ObjectToMonoObject(shared)};
        m_Shown = dynamic_cast<Material*>(MonoObjectToObject(Call("FlipbookChecks", "SetUp", arguments)));
        ASSERT_NE(nullptr, m_Shown);
        // This material comes back from the scripts rather than from m_Made, so it is handed over
        // by instance ID.
        m_Made.Keep(m_Shown->GetInstanceID());
        StepFrame(); // Start: the children are found, cell 0 shown
    }

    const KestromTexEnv& Cell() { return m_Shown->GetSavedProperties().m_TexEnvs[SerializedPropertyName(m_Sheet)]; }

    void ShowFrame(int cell, bool mirrored)
    {
        void* arguments[] = {&cell, &mirrored};
        Call("FlipbookChecks", "ShowFrame", arguments);
    }

    int CurrentFrame() { return *static_cast<int*>(mono_object_unbox(Call("FlipbookChecks", "CurrentFrame"))); }

    void Play(float duration, std::initializer_list<int> cells, int loopMode, float speed)
    {
        // The runtime's invoke convention takes value types by address but a reference type as the
        // object itself, so frames goes in without an ampersand.
        MonoArray* frames = CreateScriptingArray(cells.begin(), cells.size(), mono_get_int32_class());
        void* arguments[] = {&duration, frames, &loopMode, &speed};
        Call("FlipbookChecks", "Play", arguments);
    }

    FastPropertyName m_Sheet;
    Material* m_Shown = nullptr;
};

// Compares within 1e-6 because tenths such as 0.3 and 0.7 have no exact float form.
void ExpectVector(float x, float y, const Vector2f& actual, const char* what)
{
    EXPECT_NEAR(x, actual.x, 1e-6f) << what;
    EXPECT_NEAR(y, actual.y, 1e-6f) << what;
}

TEST_F(Flipbook, ACellIsItsColumnAndRowFromTheTopAndMirroringFlipsTheScale)
{
    ExpectVector(0.0f, 0.9f, Cell().m_Offset, "cell 0 at start");
    // On the 10 x 10 sheet cell 23 is column 3, row 2 from the top: x = 3/10, and y = 1 - (2 +
    // 1)/10 = 0.7, the cell's bottom edge.
    ShowFrame(23, false);
    ExpectVector(0.3f, 0.7f, Cell().m_Offset, "offset");
    ExpectVector(0.1f, 0.1f, Cell().m_Scale, "scale");
    // Mirrored, the offset moves to the cell's right edge, 0.3 + 0.1, and the negative scale runs
    // back to 0.3, covering the same texels in reverse.
    ShowFrame(23, true);
    ExpectVector(0.4f, 0.7f, Cell().m_Offset, "mirrored offset");
    ExpectVector(-0.1f, 0.1f, Cell().m_Scale, "mirrored scale");
    ShowFrame(100, false);
    EXPECT_EQ(0, CurrentFrame()) << "cell 100 of a 10 x 10 sheet";
    ExpectVector(0.0f, 0.9f, Cell().m_Offset, "cell 100");
}

// Four cells over 1 s at speed 2: 0.125 s each, 3.75 frames of 1/30 s. The
// cell changes on the first frame past each eighth of a second: frames 4,
// 8 and 12 (away from the loop's end, where rounding decides).
TEST_F(Flipbook, ALoopingSequenceAtDoubleSpeedShowsEachCellAnEighthOfASecond)
{
    Play(1.0f, {5, 6, 7, 8}, 1, 2.0f);
    std::vector<int> changes;
    // Starts at the sequence's first cell, so showing 5 at the outset is not counted as a change.
    int previous = 5;
    for (int frame = 1; frame <= 29; ++frame)
    {
        StepFrame();
        int cell = CurrentFrame();
        if (cell != previous)
        {
            EXPECT_EQ(previous == 8 ? 5 : previous + 1, cell) << "frame " << frame;
            changes.push_back(frame);
        }
        previous = cell;
    }
    ASSERT_EQ(7u, changes.size()) << "three changes a pass, and round again";
    EXPECT_EQ((std::vector<int>{4, 8, 12}), std::vector<int>(changes.begin(), changes.begin() + 3));
    // Entry 3, the wrap from 8 to 5 near frame 15, is skipped. The second pass starts 15 frames
    // after the first, so its changes fall due at 18.75, 22.5 and 26.25 and show in frames 19, 23
    // and 27. Ending at frame 29 keeps the next wrap, due at 30, out of the seven.
    EXPECT_EQ((std::vector<int>{19, 23, 27}), std::vector<int>(changes.begin() + 4, changes.end()));
}

TEST_F(Flipbook, AOneShotSequenceStopsOnItsLastCell)
{
    Play(0.2f, {1, 2}, 0, 1.0f);
    // Ten frames are about 0.33 s, well past the 0.2 s sequence.
    StepFrames(10);
    EXPECT_EQ(2, CurrentFrame());
}

TEST_F(Flipbook, ARepeatedCellLeavesTheMaterialAlone)
{
    Play(1.0f, {4, 4, 4, 4}, 1, 1.0f);
    StepFrame();
    ASSERT_EQ(4, CurrentFrame());
    // Moved behind the animator's back: a write would put it back.
    m_Shown->GetSavedProperties().m_TexEnvs[SerializedPropertyName(m_Sheet)].m_Offset = Vector2f(9.0f, 9.0f);
    // Each entry lasts 0.25 s, or 7.5 frames, so these ten frames cross from one 4 to the next.
    StepFrames(10);
    ExpectVector(9.0f, 9.0f, Cell().m_Offset, "untouched");
}

TEST_F(Flipbook, SheetsThatCannotPlayLogOnceAndShowNothing)
{
    {
        // Each case has its own capture, so its count covers that case alone; stepping three
        // frames shows the error is not repeated every frame.
        LogCapture log;
        Play(1.0f, {}, 1, 1.0f);
        StepFrames(3);
        EXPECT_EQ(1, log.CountOfType(LogType_Error)) << "no frames";
    }
    {
        LogCapture log;
        int columns = 0;
        int rows = 10;
        void* grid[] = {&columns, &rows};
        Call("FlipbookChecks", "SetGrid", grid);
        Play(1.0f, {1, 2}, 1, 1.0f);
        StepFrames(3);
        EXPECT_EQ(1, log.CountOfType(LogType_Error)) << "no columns";
    }
    {
        LogCapture log;
        Call("FlipbookChecks", "SetUpWithoutChildren");
        StepFrames(3);
        EXPECT_EQ(1, log.CountOfType(LogType_Error)) << "no children";
        EXPECT_TRUE(log.Contains("Bare Book"));
    }
}

} // namespace
