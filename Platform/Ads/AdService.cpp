/*
 * Gates a single ad offer behind Connect and shows it as a modal screen. ShowOfferScreen picks the
 * path from the mode: at once, after a run loop timer, or not at all. m_Loading covers the wait
 * and m_Wrapper the time on screen; together they refuse a second offer. The timer and the
 * screen's done callback hold a weak pointer to m_Alive and do nothing once the service is gone.
 */
#include "Platform/Ads/AdService.h"

#include "Platform/App/ModalScreen.h"
#include "Platform/App/RunLoop.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

AdService::AdService(const AdSettings& settings) : m_Settings(settings)
{
}

AdService::~AdService()
{
    *m_Alive = false;
}

const char* AdOrientationName(AdOrientation orientation)
{
    return orientation == AdOrientation::kPortrait ? "portrait" : "landscape";
}

bool AdService::Connect(const std::string& integrationKey, const std::string& secretKey)
{
    // Judged afresh on each call: a later call with an empty key disconnects again.
    m_Connected = !integrationKey.empty() && !secretKey.empty();
    if (!m_Connected)
        ErrorString("The ad network needs an integration key and a secret key.");
    return m_Connected;
}

void AdService::ShowOfferScreen(AdOrientation orientation)
{
    if (!m_Connected)
    {
        WarningString("The ad network is not connected; no offer was shown.");
        return;
    }
    if (m_Wrapper || m_Loading)
    {
        WarningString("An ad offer is already up or loading; the second one was ignored.");
        return;
    }
    switch (m_Settings.mode)
    {
    case AdMode::kLoads:
        Present(orientation);
        return;
    case AdMode::kFails:
        PrintfConsole("Ad network: the %s offer screen did not load.\n", AdOrientationName(orientation));
        return;
    case AdMode::kSlow:
    {
        m_Loading = true;
        std::weak_ptr<bool> alive = m_Alive;
        // A later SetMode does not touch this pending timer, which goes straight to Present.
        GetMainRunLoop().ScheduleTimer(m_Settings.slowDelay,
                                       [this, alive, orientation]
                                       {
                                           if (alive.expired())
                                               return;
                                           m_Loading = false;
                                           Present(orientation);
                                       });
        return;
    }
    }
}

void AdService::Present(AdOrientation orientation)
{
    std::weak_ptr<bool> alive = m_Alive;
    auto screen = std::make_shared<ModalScreen>(
        FormatString("ad offer (%s, no status bar)", AdOrientationName(orientation)),
        [this, alive]
        {
            if (!alive.expired())
                Dismiss();
        });
    m_Wrapper.reset(new ModalWrapper());
    m_Wrapper->AddViewToKeyWindow();
    m_Wrapper->PresentModally(std::move(screen), true);
}

void AdService::Dismiss()
{
    // Reached only from the done callback of a screen Present put up, so m_Wrapper is set.
    // Resetting it lets the next offer through.
    m_Wrapper->DismissModal(true);
    m_Wrapper->RemoveViewFromSuperview();
    m_Wrapper.reset();
}
