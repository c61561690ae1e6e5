#pragma once
// The platform's modal screens: a platform service's own screen (the game
// service's achievements or leaderboard) presented modally by a plain
// wrapper view controller whose view sits on the application's key window,
// over the game's view. Nothing is drawn here: each step is logged, and a
// screen's "done" comes from the test control or from Escape in a window.
// "Done" reaches the screen's owner on the main thread through the main run
// loop, which runs also while the player is paused. The player's stand-in
// screens close at once (SetModalScreensCloseAtOnce): a screen that shows
// nothing must not hold the game still, as the owners pause the player
// while their screen is up. Main thread.

#include <functional>
#include <memory>
#include <string>

class ModalScreen
{
public:
    // onDone runs on the main run loop when the screen's "done" is pressed.
    ModalScreen(std::string title, std::function<void()> onDone);
    ~ModalScreen();

    const std::string& GetTitle() const { return m_Title; }
    // Hands "done" to the run loop; the owner hears it at the next run.
    void PressDone();
    // "Done" now, from the run loop's own run.
    void Close();

private:
    std::string m_Title;
    std::function<void()> m_OnDone;
    std::shared_ptr<bool> m_Alive;
};

struct ModalFrame
{
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

class ModalWrapper
{
public:
    ModalWrapper();
    ~ModalWrapper();
    ModalWrapper(const ModalWrapper&) = delete;
    ModalWrapper& operator=(const ModalWrapper&) = delete;

    void AddViewToKeyWindow();
    void RemoveViewFromSuperview();
    bool IsViewOnKeyWindow() const { return m_OnWindow; }
    void SetViewFrame(const ModalFrame& frame);
    const ModalFrame& GetViewFrame() const { return m_Frame; }

    void PresentModally(std::shared_ptr<ModalScreen> screen, bool animated);
    // Takes the presented screen down; nothing when none is up.
    void DismissModal(bool animated);
    ModalScreen* GetPresentedScreen() const { return m_Presented.get(); }

private:
    std::shared_ptr<ModalScreen> m_Presented;
    ModalFrame m_Frame;
    bool m_OnWindow = false;
};

// The main screen's bounds, in points.
ModalFrame GetMainScreenBounds();

// Set: a presented screen is done at the run loop's next run, before the
// next frame steps the player, so the owner's pause holds no frame back.
void SetModalScreensCloseAtOnce(bool closeAtOnce);

// The screen presented on top, or null; the test control and the window's
// Escape press its "done" (false when no screen is up).
ModalScreen* GetTopModalScreen();
bool PressDoneOnTopModalScreen();
