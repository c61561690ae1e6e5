// The ad network's entries over the stand-in's offer screens.

#include "Platform/Ads/AdService.h"
#include "Platform/App/ModalScreen.h"
#include "Platform/App/RunLoop.h"
#include "Plugins/AdBridge.h"
#include "Tests/Plugins/Bridges/BridgeTestSupport.h"

#include <gtest/gtest.h>

#include <string>

// The fixture puts an AdService behind the bridge's entries and moves time by hand: a test calls
// an entry by name, then reads the top modal screen's title to see what opened. The run loop's
// clock returns m_Now, so a delayed offer comes due only after a test raises m_Now and calls
// RunDue. The service is connected before the bridge gets it.
class AdBridgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetMainRunLoop().SetClock([this] { return m_Now; });
        m_Service.Connect("dummy-integration", "dummy-secret");
        SetAdService(&m_Service);
    }
    void TearDown() override
    {
        // The bridge lets go of the service first; the clock goes back last, since its lambda
        // captures this fixture.
        SetAdService(nullptr);
        PressDoneOnTopModalScreen();
        GetMainRunLoop().RunDue();
        GetMainRunLoop().SetClock(&RunLoopSystemClock);
    }
    std::string TopTitle() const
    {
        ModalScreen* screen = GetTopModalScreen();
        return screen != nullptr ? screen->GetTitle() : "";
    }
    void CloseTop()
    {
        PressDoneOnTopModalScreen();
        GetMainRunLoop().RunDue();
    }

    double m_Now = 0.0;
    AdService m_Service{AdSettings()};
};

TEST_F(AdBridgeTest, EachEntryShowsTheOrientationItsNameSays)
{
    Entry<PlainFunction>("Launch_Faad_Protrait")();
    EXPECT_EQ("ad offer (portrait, no status bar)", TopTitle());
    Entry<PlainFunction>("Launch_Faad_Landscape")(); // ignored while one is up
    EXPECT_EQ("ad offer (portrait, no status bar)", TopTitle());
    CloseTop();
    EXPECT_FALSE(m_Service.IsOfferScreenUp());
    Entry<PlainFunction>("Launch_Faad_Landscape")();
    EXPECT_EQ("ad offer (landscape, no status bar)", TopTitle());
}

TEST_F(AdBridgeTest, AFailingOfferShowsNothingAndASlowOneShowsOnceItsDelayHasPassed)
{
    m_Service.SetMode(AdMode::kFails);
    Entry<PlainFunction>("Launch_Faad_Protrait")();
    EXPECT_EQ("", TopTitle());

    m_Service.SetMode(AdMode::kSlow);
    // At time 0 the slow offer is not due, at 2.0 it is; the portrait title then proves that the
    // landscape call was dropped, not queued.
    Entry<PlainFunction>("Launch_Faad_Protrait")();
    Entry<PlainFunction>("Launch_Faad_Landscape")(); // ignored while the first loads
    GetMainRunLoop().RunDue();
    EXPECT_EQ("", TopTitle());
    m_Now = 2.0;
    GetMainRunLoop().RunDue();
    EXPECT_EQ("ad offer (portrait, no status bar)", TopTitle());
}

TEST(AdService, ASlowOfferOfAServiceThatIsGoneNeverShows)
{
    double now = 0.0;
    GetMainRunLoop().SetClock([&now] { return now; });
    {
        AdSettings slow;
        slow.mode = AdMode::kSlow;
        AdService service(slow);
        service.Connect("dummy-integration", "dummy-secret");
        // The offer is still waiting when the block ends and destroys the service.
        service.ShowOfferScreen(AdOrientation::kLandscape);
    }
    now = 5.0;
    GetMainRunLoop().RunDue();
    EXPECT_EQ(nullptr, GetTopModalScreen());
    GetMainRunLoop().SetClock(&RunLoopSystemClock);
}
