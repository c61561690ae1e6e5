#pragma once
// Full-screen movie playback over GStreamer's playbin: the player sits in
// deep pause while a movie plays and runs again when it finishes (end of
// stream, an error, Stop or a cancelling touch). Two contexts, as the two
// platform movie APIs behave: MoviePlayerContext (older) defers a start that
// comes within 0.75 s of the last finish; MoviePlayerContext_OS_3_2 (newer)
// starts at once. Headless, the picture and sound go to fake sinks. Nothing
// of the engine requests a movie yet; the contexts are complete so the
// facility can be offered. The header names no GStreamer type. Main thread.

#include "Runtime/Math/Color.h"

#include <functional>
#include <memory>
#include <string>

// What playback needs of the world; tests give their own.
struct MovieServices
{
    // Seconds since start-up.
    std::function<double()> now;
    // Deep pause (true) while a movie plays, running (false) after.
    std::function<void(bool paused)> setPlayerPaused;
    // Newer API: the movie put its own view up, so the shell re-creates its
    // surface at the next rotation. May be empty.
    std::function<void()> setRotateAfterMovie;
    // Fake sinks for picture and sound.
    bool headless = true;
};

class MoviePlayerContext
{
public:
    explicit MoviePlayerContext(const MovieServices& services);
    virtual ~MoviePlayerContext();
    MoviePlayerContext(const MoviePlayerContext&) = delete;
    MoviePlayerContext& operator=(const MoviePlayerContext&) = delete;

    // The process-wide movie-playing flag.
    static bool IsPlaying();
    // Forgets the flag and the last finish time (tests).
    static void ResetPlaybackState();

    // Pauses the player and starts the movie at url (a file path or a URI),
    // at once or, older API, after the deferral.
    void InitAndPlay(const std::string& url, const ColorRGBAf& backgroundColor, int movieControlMode,
                     int scalingMode, bool cancelOnTouch);
    // Older API: the player stops and finishes on its next update; newer: finishes at once.
    virtual void Stop();
    // Once per frame: a due deferred start, then the player's messages
    // (preload done, end of stream, errors). waitSeconds > 0 waits that long
    // for the next message when none is there.
    void Update(double waitSeconds = 0.0);
    // The cancel view's touch end: ignored within 0.5 s of the movie's start.
    void TouchesEnded();

    bool HasPlayer() const;
    bool HasCancelView() const { return m_CancelViewStart >= 0.0; }
    // When a deferred start is due (seconds since start-up), or -1.
    double GetDeferredStartTime() const { return m_DeferredStart; }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackgroundColor; }
    int GetMovieControlMode() const { return m_MovieControlMode; }
    int GetScalingMode() const { return m_ScalingMode; }

    struct Pipeline;

protected:
    // Older API's delay before a start close to the last finish.
    virtual double StartDelay() const;
    // Creates the player for the URL; false when it cannot be made.
    bool CreatePlayer(const std::string& url);
    void ActuallyStartTheMovie();
    void Finish();
    void PreloadDidFinish();
    virtual void DidStartPlaying() {}

    MovieServices m_Services;
    std::unique_ptr<Pipeline> m_Pipeline;
    std::string m_URL;
    ColorRGBAf m_BackgroundColor;
    int m_MovieControlMode = 0;
    int m_ScalingMode = 0;
    bool m_CancelOnTouch = false;
    bool m_StopRequested = false;
    double m_DeferredStart = -1.0;
    double m_CancelViewStart = -1.0;
};

// The view-controller API of OS 3.2 and later: no deferral, Stop finishes at
// once, and the shell rotates again after the movie.
class MoviePlayerContext_OS_3_2 : public MoviePlayerContext
{
public:
    using MoviePlayerContext::MoviePlayerContext;
    void Stop() override;

protected:
    double StartDelay() const override { return 0.0; }
    void DidStartPlaying() override;
};

// The context for the reported system version: the newer one from 3.2 on.
std::unique_ptr<MoviePlayerContext> CreateMoviePlayerContext(const std::string& systemVersion,
                                                             const MovieServices& services);
