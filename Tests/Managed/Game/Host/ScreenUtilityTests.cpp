// The pager, the orientation keeper on replayed device orientations, the
// off-screen height indicator and body marker beside a resting camera, and
// the model spawner with its analytics event.

#include <gtest/gtest.h>

#include <string>

#include "PlatformDependent/iPhonePlayer/ScreenManager.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Managed/Game/Host/RunTestSupport.h"

namespace
{


class ScreenUtilities : public RunTest
{
protected:
    static int ScreenNumber(const char* method) { return Answer<int>("ScreenChecks", method, -1); }
    static bool ScreenFlag(const char* method) { return Answer<bool>("ScreenChecks", method, false); }

    void MakeIndicator()
    {
        std::string error;
        MonoObject* camera = PlayCamera(error);
        ASSERT_NE(nullptr, camera) << error;
        float y = 0.0f;
        void* arguments[] = {camera, &y};
        Call("ScreenChecks", "MakeIndicator", arguments);
        // Start, the first frame only fetches the body, and the camera settles.
        StepFrames(30);
    }

    static void Raise(float above)
    {
        void* arguments[] = {&above};
        Call("ScreenChecks", "RaiseAboveView", arguments);
    }
};

// The pager starts at x 0; next wraps from the last page, previous stops at
// the first; the row slides to -30 a page.
TEST_F(ScreenUtilities, ThePagerWrapsForwardStopsAtTheFirstAndSlidesToItsPage)
{
    float x = 5.0f;
    void* arguments[] = {&x};
    Call("ScreenChecks", "MakePager", arguments);
    EXPECT_EQ(Vector3f(0.0f, 2.0f, 3.0f), VectorAnswer("ScreenChecks", "PagerPosition"));
    EXPECT_EQ(1, ScreenNumber("NextPage"));
    EXPECT_EQ(2, ScreenNumber("NextPage"));
    EXPECT_EQ(0, ScreenNumber("NextPage"));
    EXPECT_EQ(0, ScreenNumber("PreviousPage"));
    EXPECT_EQ(1, ScreenNumber("NextPage"));
    StepFrames(60);
    EXPECT_NEAR(-30.0f, VectorAnswer("ScreenChecks", "PagerPosition").x, 1e-3f);
}

// Held landscape right: within a second the screen is asked to turn to 4
// and the sign is -1; held in portrait afterwards, nothing is asked.
TEST_F(ScreenUtilities, TheKeeperFollowsLandscapeRightAndIgnoresPortrait)
{
    Call("ScreenChecks", "MakeKeeper");
    ASSERT_TRUE(ReplayInput("{\"frame\": 2, \"orientation\": 4}\n{\"frame\": 40, \"orientation\": 1}\n"));
    StepFrames(2 + 30);
    EXPECT_EQ(4, GetScreenManager().GetRequestedOrientation());
    EXPECT_FLOAT_EQ(-1.0f, Answer<float>("ScreenChecks", "LandscapeSign", 0.0f));
    // The shell takes the request; portrait then asks for nothing.
    GetScreenManager().SetRequestedOrientation(0);
    StepFrames(60);
    EXPECT_EQ(0, GetScreenManager().GetRequestedOrientation()) << "portrait turned the screen";
    EXPECT_FLOAT_EQ(-1.0f, Answer<float>("ScreenChecks", "LandscapeSign", 0.0f));
}

// 1.4 above the top edge reads 1 and hides; 1.6 reads 2, shows and wakes
// the children; the body marker shows while the body is above the view.
TEST_F(ScreenUtilities, TheHeightIndicatorHidesAtOneAndShowsFromTwo)
{
    MakeIndicator();
    Raise(1.4f);
    StepFrame();
    EXPECT_EQ(1, ScreenNumber("Height"));
    EXPECT_FALSE(ScreenFlag("Shown"));
    Raise(1.6f);
    StepFrame();
    EXPECT_EQ(2, ScreenNumber("Height"));
    EXPECT_TRUE(ScreenFlag("Shown"));
    StepFrames(20);
    EXPECT_TRUE(ScreenFlag("ChildActive"));
    EXPECT_TRUE(ScreenFlag("MarkerShown"));
}

// The selected model at the spawner, the saved world's prefab at (100,
// 100, 100), and the model's analytics event.
TEST_F(ScreenUtilities, TheSpawnerPlacesTheModelAndTheWorldAndReportsTheModel)
{
    LogCapture log;
    int model = 1, world = 1;
    void* arguments[] = {&model, &world};
    Call("ScreenChecks", "MakeSpawner", arguments);
    StepFrame();
    const std::string spawned = TextAnswer("ScreenChecks", "Spawned");
    EXPECT_NE(std::string::npos, spawned.find("Model B at (0, 1, 0)")) << spawned;
    EXPECT_NE(std::string::npos, spawned.find("World B at (100, 100, 100)")) << spawned;
    EXPECT_TRUE(log.Contains("LogFlurryEvent called with event: ModelRun")) << "the model's event";
}

// A stored model number past the list places the first model, logged.
TEST_F(ScreenUtilities, AStoredModelPastTheListIsTheFirstAndLogged)
{
    LogCapture log;
    int model = 9, world = 0;
    void* arguments[] = {&model, &world};
    Call("ScreenChecks", "MakeSpawner", arguments);
    StepFrame();
    const std::string spawned = TextAnswer("ScreenChecks", "Spawned");
    EXPECT_NE(std::string::npos, spawned.find("Model A at")) << spawned;
    EXPECT_TRUE(log.Contains("Stored number out of range, 0 used: 9"));
}

} // namespace
