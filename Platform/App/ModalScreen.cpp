/*
 * Presents a screen through a wrapper and carries its "done" back to the owner, logging the steps.
 * A wrapper shares ownership of the screen it presents and records it in a file-wide pointer that
 * owns nothing; dismissal and both destructors clear that pointer only while it still names their
 * own screen. "Done" travels either through PressDone, which queues the owner's callback on the
 * main run loop, or through Close, which calls it directly from work that was queued at
 * presentation.
 */
#include "Platform/App/ModalScreen.h"

#include "Platform/App/RunLoop.h"
#include "Runtime/Utilities/LogAssert.h"

#include <atomic>

namespace
{

// PresentModally reads this once for each presentation, so a change does not reach a screen that
// is already up.
std::atomic<bool> s_CloseAtOnce(false);
// The screen presented on top (main thread).
ModalScreen* s_TopScreen = nullptr;

void LogModal(const std::string& line)
{
    PrintfConsole("Modal screens: %s\n", line.c_str());
}

} // namespace

ModalScreen::ModalScreen(std::string title, std::function<void()> onDone)
    : m_Title(std::move(title)), m_OnDone(std::move(onDone)), m_Alive(std::make_shared<bool>(true))
{
}

ModalScreen::~ModalScreen()
{
    *m_Alive = false;
    if (s_TopScreen == this)
        s_TopScreen = nullptr;
}

void ModalScreen::PressDone()
{
    LogModal("\"done\" on the " + m_Title + " screen");
    // The queued work takes a weak reference to the alive flag and its own copy of the callback.
    // It never touches this object, which may be gone by the time the run loop gets there.
    std::weak_ptr<bool> alive = m_Alive;
    std::function<void()> onDone = m_OnDone;
    // A screen released before the run loop gets to it says nothing.
    GetMainRunLoop().Perform(
        [alive, onDone]
        {
            std::shared_ptr<bool> living = alive.lock();
            if (living && *living && onDone)
                onDone();
        });
}

void ModalScreen::Close()
{
    LogModal("the " + m_Title + " screen closes at once");
    // The owner may release this screen from its "done": call a copy.
    std::function<void()> onDone = m_OnDone;
    if (onDone)
        onDone();
}

ModalWrapper::ModalWrapper()
{
    LogModal("wrapper view controller made");
}

ModalWrapper::~ModalWrapper()
{
    if (m_Presented && s_TopScreen == m_Presented.get())
        s_TopScreen = nullptr;
    LogModal("wrapper view controller released");
}

void ModalWrapper::AddViewToKeyWindow()
{
    m_OnWindow = true;
    LogModal("wrapper view added to the key window");
}

void ModalWrapper::RemoveViewFromSuperview()
{
    m_OnWindow = false;
    LogModal("wrapper view removed from its superview");
}

void ModalWrapper::SetViewFrame(const ModalFrame& frame)
{
    m_Frame = frame;
    LogModal(
        FormatString("wrapper view frame (%g, %g, %g, %g)", frame.x, frame.y, frame.width, frame.height));
}

void ModalWrapper::PresentModally(std::shared_ptr<ModalScreen> screen, bool animated)
{
    if (!screen)
        return;
    m_Presented = std::move(screen);
    s_TopScreen = m_Presented.get();
    LogModal(
        FormatString("%s screen presented%s", m_Presented->GetTitle().c_str(), animated ? ", animated" : ""));
    if (s_CloseAtOnce.load())
    {
        // A weak pointer, so the queued close does not keep a dismissed screen alive: if its last
        // owner lets go before the next run, nothing is called.
        std::weak_ptr<ModalScreen> presented = m_Presented;
        GetMainRunLoop().Perform(
            [presented]
            {
                if (std::shared_ptr<ModalScreen> living = presented.lock())
                    living->Close();
            });
    }
}

void ModalWrapper::DismissModal(bool animated)
{
    if (!m_Presented)
        return;
    LogModal(
        FormatString("%s screen dismissed%s", m_Presented->GetTitle().c_str(), animated ? ", animated" : ""));
    if (s_TopScreen == m_Presented.get())
        s_TopScreen = nullptr;
    m_Presented.reset();
}

ModalFrame GetMainScreenBounds()
{
    ModalFrame bounds;
    bounds.width = 320.0f;
    bounds.height = 480.0f;
    return bounds;
}

void SetModalScreensCloseAtOnce(bool closeAtOnce)
{
    s_CloseAtOnce.store(closeAtOnce);
}

ModalScreen* GetTopModalScreen()
{
    return s_TopScreen;
}

bool PressDoneOnTopModalScreen()
{
    if (s_TopScreen == nullptr)
        return false;
    s_TopScreen->PressDone();
    return true;
}
