// Automatic layout and in-game windows through the GUI manager, with the
// built-in skin's real text measuring and Mesa read-back: the sprite kit's
// GUILayout calls in rows, and a window whose layout and drag show on screen.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Misc/GUIManager.h"
#include "Runtime/Misc/InputEvent.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Mono/GUIControlsMesaFixture.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

// The GUI manager's frames: a layout pass before each event, the windows'
// pass before the scripts.
class GUIManagedFrames : public GUIControlsMesa
{
protected:
    void SetUp() override
    {
        GUIControlsMesa::SetUp();
        if (GetGUIManagerPtr() == nullptr)
            InitializeGUIManager();
    }
    void TearDown() override
    {
        GUIControlsMesa::TearDown();
        CleanupGUIManager();
    }

    void RepaintFrame()
    {
        ProcessMesaDevice(kGUIMesaWidth, kGUIMesaHeight)
            ->Device()
            .Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        GetGUIManager().Repaint();
        ReadBack();
    }

    static void Touch(int type, float x, float y)
    {
        InputEvent event;
        event.type = type;
        event.mousePosition = Vector2f(x, y);
        GetGUIManager().QueueEvent(event);
    }

    static std::string Report(const char* className, const char* method = "Report")
    {
        return ScriptingTestRuntime::Get().TestMethodText(className, method);
    }
};

const std::vector<int> kRed{255, 0, 0};
const std::vector<int> kBlue{0, 0, 255};
const std::vector<int> kBlack{0, 0, 0};

} // namespace

class GUILayout : public GUIManagedFrames
{
};

class GUIWindow : public GUIManagedFrames
{
protected:
    void ShowWindow()
    {
        void* arguments[] = {ObjectToMonoObject(&Solid(0, 0, 255)), ObjectToMonoObject(&Solid(255, 0, 0))};
        ScriptingTestRuntime::Get().InvokeTestMethod("GUIWindowScene", "Use", arguments);
        ASSERT_NE(AddScenes("GUIWindowScene"), nullptr);
    }
};

TEST_F(GUILayout, TheKitsCallsLayOutInRowsByTheMeasuredSizes)
{
    ASSERT_NE(AddScenes("GUILayoutKitCalls"), nullptr);
    LogCapture log;
    RepaintFrame();
    EXPECT_EQ(log.Count("GUILayout"), 0);

    std::istringstream label(Report("GUILayoutKitCalls", "LabelReport"));
    float labelWidth = 0;
    int labelMargins = 0, repaints = 0;
    label >> labelWidth >> labelMargins >> repaints;
    EXPECT_EQ(repaints, 1);
    EXPECT_GT(labelWidth, 20.0f) << "the font measured the text";

    std::istringstream probes(Report("GUILayoutKitCalls"));
    std::string start, afterSpace, end, second;
    probes >> start >> afterSpace >> end >> second;
    EXPECT_EQ(start, "0,0,10,10") << "the first row starts at the corner";
    // Past the probe, the label with its margins and the space; the flexible
    // space leaves under a pixel to the other stretching entries.
    float spaceEnd = 0;
    std::istringstream(afterSpace) >> spaceEnd;
    EXPECT_NEAR(spaceEnd, 10 + labelMargins + labelWidth + 20, 1.0f);
    EXPECT_EQ(end, "290,0,10,10") << "the flexible space pushes it to the row's 300-pixel limit";
    EXPECT_EQ(second.substr(0, 2), "0,") << "the second row starts at the left edge";
}

TEST_F(GUIWindow, LayoutControlsLieInTheWindowAndADragMovesItNextFrame)
{
    ShowWindow();
    RepaintFrame();
    EXPECT_EQ(Report("GUIWindowScene"), "100,60,120,80 0,30,120,10") << "laid out in the window's own space";
    EXPECT_EQ(Pixel(115, 75), kRed) << "the button in the window's corner";
    EXPECT_EQ(Pixel(180, 120), kBlue) << "the window's frame";
    EXPECT_EQ(Pixel(240, 120), kBlack) << "right of the window";

    LogCapture log;
    Touch(InputEvent::kMouseDown, 160, 110);
    Touch(InputEvent::kMouseDrag, 260, 210);
    Touch(InputEvent::kMouseUp, 260, 210);
    GetGUIManager().ProcessQueuedEvents();
    RepaintFrame();
    EXPECT_EQ(log.Size(), 0);
    EXPECT_EQ(Report("GUIWindowScene"), "200,160,120,80 0,30,120,10");
    EXPECT_EQ(Pixel(215, 175), kRed);
    EXPECT_EQ(Pixel(280, 220), kBlue);
    EXPECT_EQ(Pixel(115, 75), kBlack) << "gone from where it was";
}
