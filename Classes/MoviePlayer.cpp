/*
 * Runs one movie at a time per context as a small state machine polled from Update. InitAndPlay
 * pauses the player and either starts the pipeline or notes when to start it; the pipeline first
 * prerolls in the paused state, and its done message switches it to playing. End of stream, an
 * error, a stop or a failed start lead to Finish, which lets the player run again. The playing
 * flag and the last finish time are shared by all contexts in the process. Without regular Update
 * calls a movie neither gets past its preload nor ends by itself.
 */
#include "Classes/MoviePlayer.h"

#include "Classes/AppController.h"
#include "Runtime/Utilities/LogAssert.h"

#include <gst/gst.h>

namespace
{

// True from InitAndPlay on, so also during a deferral and the preload, until Finish.
bool s_MoviePlaying = false;
// Starts at 0, so a start soon after start-up is deferred too: at 0.5 s the delay is 0.25 + 0.1 =
// 0.35 s.
double s_LastFinishTime = 0.0;

const double kRestartGap = 0.75;
const double kRestartExtraDelay = 0.1;
const double kCancelTouchGrace = 0.5;

bool InitializeGStreamer()
{
    // Tried once per process; a failure is remembered, and each later CreatePlayer then returns
    // false.
    static bool s_Initialized = gst_init_check(nullptr, nullptr, nullptr) != FALSE;
    return s_Initialized;
}

// A local path becomes a file URI; anything with a scheme stays as it is.
std::string ToURI(const std::string& url)
{
    // Stays empty, which CreatePlayer refuses; a path that cannot be converted ends the same way.
    if (url.empty())
        return url;
    if (gst_uri_is_valid(url.c_str()))
        return url;
    gchar* uri = gst_filename_to_uri(url.c_str(), nullptr);
    std::string result = uri != nullptr ? uri : std::string();
    g_free(uri);
    return result;
}

GstElement* MakeFakeSink()
{
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    // A fakesink does not follow the clock by default and would race through the movie to an early
    // end of stream.
    if (sink != nullptr)
        g_object_set(sink, "sync", TRUE, nullptr); // at the movie's own pace
    return sink;
}

} // namespace

// Owns one reference each to the playbin and its bus. A non-null m_Pipeline means that a player
// exists.
struct MoviePlayerContext::Pipeline
{
    GstElement* playbin = nullptr;
    GstBus* bus = nullptr;
    // A pipeline can report ASYNC_DONE more than once; this lets the first one alone count as the
    // end of the preload.
    bool prerolled = false;

    ~Pipeline()
    {
        if (playbin != nullptr)
        {
            // GStreamer requires an element to be in the NULL state before its last reference is
            // dropped.
            gst_element_set_state(playbin, GST_STATE_NULL);
            gst_object_unref(playbin);
        }
        if (bus != nullptr)
            gst_object_unref(bus);
    }
};

MoviePlayerContext::MoviePlayerContext(const MovieServices& services) : m_Services(services)
{
}

MoviePlayerContext::~MoviePlayerContext()
{
    // Destroying the context in mid-movie calls the services once more, so what they refer to must
    // still be alive.
    if (m_Pipeline)
        Finish();
}

bool MoviePlayerContext::IsPlaying()
{
    return s_MoviePlaying;
}

void MoviePlayerContext::ResetPlaybackState()
{
    s_MoviePlaying = false;
    s_LastFinishTime = 0.0;
}

bool MoviePlayerContext::HasPlayer() const
{
    return m_Pipeline != nullptr;
}

double MoviePlayerContext::StartDelay() const
{
    double sinceLastFinish = m_Services.now() - s_LastFinishTime;
    // With a finish at 10.0 and a start at 10.25 the delay is 0.5 + 0.1 = 0.6 s; from 10.75 on it
    // is 0.
    return sinceLastFinish < kRestartGap ? (kRestartGap - sinceLastFinish) + kRestartExtraDelay : 0.0;
}

void MoviePlayerContext::InitAndPlay(const std::string& url, const ColorRGBAf& backgroundColor, int movieControlMode,
                                     int scalingMode, bool cancelOnTouch)
{
    s_MoviePlaying = true;
    // Pausing comes before the start because a player that cannot be made calls Finish within this
    // call; the other order would leave the game paused.
    m_Services.setPlayerPaused(true);
    // Replaces a running movie without Finish, so the player stays paused and the last finish time
    // does not move.
    m_Pipeline.reset();
    m_CancelViewStart = -1.0;
    m_StopRequested = false;
    m_URL = url;
    m_BackgroundColor = backgroundColor;
    m_MovieControlMode = movieControlMode;
    m_ScalingMode = scalingMode;
    m_CancelOnTouch = cancelOnTouch;

    double delay = StartDelay();
    if (delay > 0.0)
        m_DeferredStart = m_Services.now() + delay;
    else
        ActuallyStartTheMovie();
}

bool MoviePlayerContext::CreatePlayer(const std::string& url)
{
    if (!InitializeGStreamer())
        return false;
    std::unique_ptr<Pipeline> pipeline(new Pipeline());
    pipeline->playbin = gst_element_factory_make("playbin", nullptr);
    const std::string uri = ToURI(url);
    if (pipeline->playbin == nullptr || uri.empty())
        return false;
    // The factory returns a floating reference; sinking it makes it ours, to match the unref in
    // ~Pipeline.
    gst_object_ref_sink(pipeline->playbin);
    g_object_set(pipeline->playbin, "uri", uri.c_str(), nullptr);
    if (m_Services.headless)
        g_object_set(pipeline->playbin, "video-sink", MakeFakeSink(), "audio-sink", MakeFakeSink(), nullptr);
    pipeline->bus = gst_element_get_bus(pipeline->playbin);
    // Handed over on success alone; on the earlier returns m_Pipeline is untouched.
    m_Pipeline = std::move(pipeline);
    return true;
}

void MoviePlayerContext::ActuallyStartTheMovie()
{
    // Cleared first, so that Update does not start the same movie again.
    m_DeferredStart = -1.0;
    // A player that cannot be made never finishes by itself; finishing at
    // once lets the player run again.
    if (!CreatePlayer(m_URL))
    {
        ErrorString(FormatString("The movie '%s' cannot be played: no media player could be made", m_URL.c_str()));
        Finish();
        return;
    }
    // Preloading: the player prepares the first picture, then reports it.
    gst_element_set_state(m_Pipeline->playbin, GST_STATE_PAUSED);
}

void MoviePlayerContext::PreloadDidFinish()
{
    m_Pipeline->prerolled = true;
    gst_element_set_state(m_Pipeline->playbin, GST_STATE_PLAYING);
    if (m_CancelOnTouch)
        m_CancelViewStart = m_Services.now();
    DidStartPlaying();
}

void MoviePlayerContext_OS_3_2::DidStartPlaying()
{
    if (m_Services.setRotateAfterMovie)
        m_Services.setRotateAfterMovie();
}

void MoviePlayerContext::Update(double waitSeconds)
{
    if (m_DeferredStart >= 0.0 && m_Services.now() >= m_DeferredStart)
        ActuallyStartTheMovie();
    // Checked after the deferred start, and it also ends a movie whose start is still pending.
    if (m_StopRequested)
    {
        Finish();
        return;
    }
    // Ends when the bus has no more messages or when Finish has reset the pipeline.
    for (bool first = true; m_Pipeline; first = false)
    {
        // Only the first message is waited for.
        GstClockTime wait = first ? static_cast<GstClockTime>(waitSeconds * GST_SECOND) : 0;
        // Messages of other types are dropped from the bus on the way, so they do not pile up.
        GstMessage* message = gst_bus_timed_pop_filtered(
            m_Pipeline->bus, wait,
            static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_EOS | GST_MESSAGE_ASYNC_DONE));
        if (message == nullptr)
            return;
        switch (GST_MESSAGE_TYPE(message))
        {
        case GST_MESSAGE_ERROR:
        {
            GError* error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            ErrorString(FormatString("The movie '%s' could not be played: %s", m_URL.c_str(),
                                     error != nullptr ? error->message : "unknown error"));
            g_clear_error(&error);
            Finish();
            break;
        }
        case GST_MESSAGE_EOS:
            Finish();
            break;
        // The filter leaves ASYNC_DONE as the one type that gets here.
        default:
            if (!m_Pipeline->prerolled)
                PreloadDidFinish();
            break;
        }
        // The popped message holds its own reference, so it is still valid after Finish has
        // destroyed the pipeline.
        gst_message_unref(message);
    }
}

void MoviePlayerContext::Stop()
{
    // The older player reports its end as a playback-finished notification.
    m_StopRequested = true;
}

void MoviePlayerContext_OS_3_2::Stop()
{
    Finish();
}

void MoviePlayerContext::TouchesEnded()
{
    if (!HasCancelView() || m_Services.now() - m_CancelViewStart < kCancelTouchGrace)
        return;
    // For a movie started at 20.0, a touch at 20.3 is ignored and one at 20.5 counts. Clearing the
    // time makes further touches have no effect while the older API waits for its next update.
    m_CancelViewStart = -1.0;
    Stop();
}

// Also runs when no pipeline was made. The movie is torn down before the player resumes, and the
// playing flag drops last, so setPlayerPaused still sees IsPlaying() as true.
void MoviePlayerContext::Finish()
{
    m_Pipeline.reset();
    m_DeferredStart = -1.0;
    m_CancelViewStart = -1.0;
    m_StopRequested = false;
    m_Services.setPlayerPaused(false);
    s_LastFinishTime = m_Services.now();
    s_MoviePlaying = false;
}

std::unique_ptr<MoviePlayerContext> CreateMoviePlayerContext(const std::string& systemVersion,
                                                             const MovieServices& services)
{
    if (CompareVersionNumbers(systemVersion, "3.2") >= 0)
        return std::unique_ptr<MoviePlayerContext>(new MoviePlayerContext_OS_3_2(services));
    return std::unique_ptr<MoviePlayerContext>(new MoviePlayerContext(services));
}
