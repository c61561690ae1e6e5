// The rating prompt: up in its language with the player paused; the rating
// button opens the maker's page, "No thanks" and the screen's "done" do not;
// every answer resumes the player and takes the prompt away.

#include "Platform/App/ModalScreen.h"
#include "Platform/App/RunLoop.h"
#include "Plugins/GameCenterManager.h"
#include "Plugins/GoodRatingTool.h"
#include "Tests/Plugins/Bridges/BridgeTestSupport.h"

#include <gtest/gtest.h>

#include <string>

// The test shows the prompt three times and answers it by each route: the refusing button, the
// rating button and the screen's own close. Its hooks append to two strings, P or R for pause and
// resume and one line per opened address, so each check covers everything since the start.
TEST(GoodRatingTool, OnlyTheRatingButtonOpensThePageAndEveryAnswerResumesThePlayer)
{
    std::string pauses, opened;
    GameCenterHooks hooks;
    hooks.pausePlayer = [&](bool pause) { pauses += pause ? "P" : "R"; };
    hooks.openURL = [&](const std::string& url)
    {
        opened += url + "\n";
        return true;
    };
    SetGameCenterHooks(hooks);

    // The argument picks the language: 0 gives the English texts, 1 the French.
    GoodRatingTool::ShowGoodRatingTool(0);
    ASSERT_NE(nullptr, GetTopModalScreen());
    EXPECT_EQ("alert \"Do you like this game?\" \"Please rate it!\" [No thanks] [Rate it!]",
              GetTopModalScreen()->GetTitle());
    EXPECT_EQ("P", pauses);
    EXPECT_TRUE(GoodRatingTool::AlertViewClickedButtonAtIndex(GoodRatingTool::kNoThanksButton));
    EXPECT_EQ("PR", pauses);
    EXPECT_EQ("", opened) << "no thanks opens nothing";
    EXPECT_EQ(0u, GoodRatingTool::GetShownCount());
    // The return value tells whether a prompt was there to answer.
    EXPECT_FALSE(GoodRatingTool::AlertViewClickedButtonAtIndex(GoodRatingTool::kRateButton)) << "none is up";

    GoodRatingTool::ShowGoodRatingTool(1);
    EXPECT_EQ("alert \"Aimez-vous ce jeu?\" \"Veuillez le coter!\" [Non merci] [Cotez le!]",
              GetTopModalScreen()->GetTitle());
    EXPECT_TRUE(GoodRatingTool::AlertViewClickedButtonAtIndex(GoodRatingTool::kRateButton));
    EXPECT_EQ(std::string(kGoodRatingPageAddress) + "\n", opened);

    GoodRatingTool::ShowGoodRatingTool(0);
    EXPECT_TRUE(PressDoneOnTopModalScreen());
    // The close is answered through the run loop, so the count and the resume are checked after it
    // has run.
    GetMainRunLoop().RunDue();
    EXPECT_EQ(0u, GoodRatingTool::GetShownCount()) << "closing the alert answers no thanks";
    EXPECT_EQ("PRPRPR", pauses);
    EXPECT_EQ(std::string(kGoodRatingPageAddress) + "\n", opened);
    // The hooks capture this test's locals by reference and must not outlive them.
    SetGameCenterHooks(GameCenterHooks());
}
