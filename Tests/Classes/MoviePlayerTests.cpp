/*
 * Plays a real clip through both movie contexts, with a hand-set clock and recorded pause and
 * rotation callbacks standing in for the player. The clip is encoded once for the suite and shared
 * through statics, while each test gets fresh services whose lambdas write into the fixture.
 * Whether a movie is playing is asked of the class, not of a context, so SetUp resets that state
 * before every test. After InitAndPlay a test must call Update to have the movie's messages
 * served, mostly through PlayToEnd.
 */
#include "Classes/MoviePlayer.h"

#include "Runtime/Utilities/File.h"
#include "Tests/Common/LogCapture.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace
{

// Makes a short Ogg Theora clip, once for the program.
std::string MakeTestClip(const std::string& folder)
{
    const std::string path = folder + "/clip.ogv";
    const std::string description = "videotestsrc num-buffers=15 ! video/x-raw,width=64,height=48,framerate=30/1 "
                                    "! theoraenc ! oggmux ! filesink location=\"" + path + "\"";
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    if (pipeline == nullptr)
    {
        ADD_FAILURE() << (error != nullptr ? error->message : "no pipeline");
        g_clear_error(&error);
        return std::string();
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    // Blocks until the encoder reports end of stream or an error, for at most 60 s. A timeout
    // gives a null message, which counts as a failure just as an error message does.
    GstMessage* message = gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND,
                                                     static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool made = message != nullptr && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message != nullptr)
        gst_message_unref(message);
    gst_object_unref(bus);
    // GStreamer wants an element back in the NULL state before its last reference goes; this also
    // stops the pipeline and closes the clip's file.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    EXPECT_TRUE(made) << "the test clip could not be made";
    // An empty path is the failure signal: SetUp asserts on it, so the fixture's tests stop there
    // instead of playing a broken clip.
    return made ? path : std::string();
}

class MoviePlayerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Must come before MakeTestClip, whose pipeline cannot be built until GStreamer is
        // initialised.
        gst_init(nullptr, nullptr);
        // A writable array, because mkdtemp replaces the six X characters in place.
        char pattern[] = "/tmp/kestrom-movie-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        s_Folder = pattern;
        s_Clip = MakeTestClip(s_Folder);
    }
    static void TearDownTestSuite() { RemoveRecursive(s_Folder); }

    void SetUp() override
    {
        ASSERT_FALSE(s_Clip.empty());
        MoviePlayerContext::ResetPlaybackState();
        services.now = [this] { return now; };
        services.setPlayerPaused = [this](bool paused) { pauses.push_back(paused); };
        services.setRotateAfterMovie = [this] { ++rotations; };
    }

    // Serves the player's messages until the movie ends (or a minute passes).
    void PlayToEnd(MoviePlayerContext& context)
    {
        // The loop ends without a word when its 600 turns run out, so callers check IsPlaying
        // afterwards.
        for (int i = 0; i < 600 && MoviePlayerContext::IsPlaying(); ++i)
            context.Update(0.1);
    }

    static std::string s_Folder;
    static std::string s_Clip;
    MovieServices services;
    // In seconds, and moved by the tests alone: Update(0.1) does not advance it.
    double now = 10.0;
    std::vector<bool> pauses;
    int rotations = 0;
    const ColorRGBAf black{0.0f, 0.0f, 0.0f, 1.0f};
};

std::string MoviePlayerTest::s_Folder;
std::string MoviePlayerTest::s_Clip;

} // namespace

TEST_F(MoviePlayerTest, AClipPlaysInDeepPauseAndThePlayerRunsAfter)
{
    MoviePlayerContext_OS_3_2 context(services);
    // Control mode 2 and scaling mode 1 differ so that swapping the two arguments would show in
    // the getters below.
    context.InitAndPlay(s_Clip, black, 2, 1, false);
    EXPECT_TRUE(MoviePlayerContext::IsPlaying());
    EXPECT_TRUE(context.HasPlayer());
    EXPECT_EQ(std::vector<bool>{true}, pauses);
    EXPECT_EQ(2, context.GetMovieControlMode());
    EXPECT_EQ(1, context.GetScalingMode());
    PlayToEnd(context);
    EXPECT_FALSE(MoviePlayerContext::IsPlaying());
    EXPECT_FALSE(context.HasPlayer());
    EXPECT_EQ((std::vector<bool>{true, false}), pauses);
    EXPECT_EQ(1, rotations);
}

TEST_F(MoviePlayerTest, ATouchCancelsOnlyHalfASecondAfterTheStart)
{
    MoviePlayerContext_OS_3_2 context(services);
    context.InitAndPlay(s_Clip, black, 0, 0, true);
    // The cancel view does not exist straight after InitAndPlay, so messages are served until it
    // appears. The clock stands still meanwhile: the first touch comes at 0.3 s and is ignored,
    // the second at 0.6 s and cancels.
    for (int i = 0; i < 600 && !context.HasCancelView(); ++i)
        context.Update(0.1);
    ASSERT_TRUE(context.HasCancelView());
    now += 0.3;
    context.TouchesEnded();
    EXPECT_TRUE(MoviePlayerContext::IsPlaying());
    now += 0.3;
    context.TouchesEnded();
    EXPECT_FALSE(MoviePlayerContext::IsPlaying());
    EXPECT_EQ((std::vector<bool>{true, false}), pauses);
}

TEST_F(MoviePlayerTest, TheOlderContextDefersAStartCloseToTheLastFinish)
{
    MoviePlayerContext context(services);
    context.InitAndPlay(s_Clip, black, 0, 0, false);
    ASSERT_TRUE(context.HasPlayer()); // 10 s after start-up: at once
    context.Stop();
    context.Update(); // the stop arrives as the finish notification
    EXPECT_FALSE(MoviePlayerContext::IsPlaying());

    // The clock stood at 10.0 when the first movie finished, so this request comes 0.5 s later.
    // The movie counts as playing from the request on, although its player is not made until an
    // Update finds the clock at the deferred time: 10.8 is too early, 10.85 is enough.
    now = 10.5;
    context.InitAndPlay(s_Clip, black, 0, 0, false);
    EXPECT_TRUE(MoviePlayerContext::IsPlaying());
    EXPECT_FALSE(context.HasPlayer());
    EXPECT_NEAR(10.85, context.GetDeferredStartTime(), 1e-9);
    now = 10.8;
    context.Update();
    EXPECT_FALSE(context.HasPlayer());
    now = 10.85;
    context.Update();
    EXPECT_TRUE(context.HasPlayer());
    PlayToEnd(context);
    EXPECT_FALSE(MoviePlayerContext::IsPlaying());
}

TEST_F(MoviePlayerTest, TheNewerContextStartsAtOnceEvenRightAfterAFinish)
{
    MoviePlayerContext_OS_3_2 context(services);
    context.InitAndPlay(s_Clip, black, 0, 0, false);
    // Unlike the older context, this one finishes inside Stop, with no Update in between.
    context.Stop();
    EXPECT_FALSE(MoviePlayerContext::IsPlaying());
    now += 0.1;
    context.InitAndPlay(s_Clip, black, 0, 0, false);
    EXPECT_TRUE(context.HasPlayer());
    // -1 stands for no deferred start.
    EXPECT_EQ(-1.0, context.GetDeferredStartTime());
}

TEST_F(MoviePlayerTest, AMissingFileIsLoggedAndThePlayerResumes)
{
    LogCapture log;
    MoviePlayerContext_OS_3_2 context(services);
    context.InitAndPlay(s_Folder + "/missing.ogv", black, 0, 0, false);
    // Returns at once if the failure has already ended the movie; otherwise it serves messages
    // until the error arrives.
    PlayToEnd(context);
    EXPECT_FALSE(MoviePlayerContext::IsPlaying());
    EXPECT_TRUE(log.Contains("could not be played"));
    EXPECT_EQ((std::vector<bool>{true, false}), pauses);
}

TEST_F(MoviePlayerTest, AMovieWithoutAPlayerFinishesAtOnce)
{
    LogCapture log;
    MoviePlayerContext_OS_3_2 context(services);
    // With an empty path the whole sequence, pause and resume included, runs inside InitAndPlay,
    // so no Update is needed.
    context.InitAndPlay("", black, 0, 0, false);
    EXPECT_FALSE(MoviePlayerContext::IsPlaying());
    EXPECT_EQ((std::vector<bool>{true, false}), pauses);
    EXPECT_TRUE(log.Contains("no media player could be made"));
}

TEST(MoviePlayerContexts, TheReportedSystemPicksTheNewerContextFromThreePointTwo)
{
    MovieServices services;
    // The returned owner is a temporary that lives to the end of the statement, so the cast looks
    // at a live object. 3.2 itself already gets the newer context.
    EXPECT_NE(nullptr, dynamic_cast<MoviePlayerContext_OS_3_2*>(CreateMoviePlayerContext("4.3", services).get()));
    EXPECT_NE(nullptr, dynamic_cast<MoviePlayerContext_OS_3_2*>(CreateMoviePlayerContext("3.2", services).get()));
    EXPECT_EQ(nullptr, dynamic_cast<MoviePlayerContext_OS_3_2*>(CreateMoviePlayerContext("3.1.3", services).get()));
}
