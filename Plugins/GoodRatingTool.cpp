/*
 * Shows rating alerts and carries out their answers. ShowGoodRatingTool queues a prompt under a
 * new id and pauses the player; a button press goes to the front prompt, while closing a screen
 * names its own prompt by id. Both ways end in Answer, which removes the prompt, opens the rating
 * page if asked, resumes the player and takes the alert down.
 */
#include "Plugins/GoodRatingTool.h"

#include "Platform/App/ModalScreen.h"
#include "Plugins/GameCenterManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <deque>
#include <memory>
#include <string>

namespace
{

struct AlertTexts
{
    const char* title;
    const char* message;
    const char* cancel;
    const char* rate;
};

const AlertTexts kEnglish = {"Do you like this game?", "Please rate it!", "No thanks", "Rate it!"};
const AlertTexts kFrench = {"Aimez-vous ce jeu?", "Veuillez le coter!", "Non merci", "Cotez le!"};

// The prompts that are up, first shown first; each owns its alert.
struct Prompt
{
    unsigned id;
    std::unique_ptr<ModalWrapper> alert;
};
std::deque<Prompt> s_Prompts;
unsigned s_NextId = 0;

void Pause(bool pause)
{
    GameCenterHooks hooks = GetGameCenterHooks();
    if (hooks.pausePlayer)
        hooks.pausePlayer(pause);
}

} // namespace

void GoodRatingTool::ShowGoodRatingTool(int french)
{
    const AlertTexts& texts = french != 0 ? kFrench : kEnglish;
    std::string alert = FormatString("alert \"%s\" \"%s\" [%s] [%s]", texts.title, texts.message, texts.cancel,
                                     texts.rate);
    unsigned id = ++s_NextId;
    std::unique_ptr<ModalWrapper> wrapper(new ModalWrapper());
    wrapper->AddViewToKeyWindow();
    // The callback holds the id, not a pointer into the queue, so closing a screen whose prompt is
    // already answered finds nothing and changes nothing.
    wrapper->PresentModally(std::make_shared<ModalScreen>(alert, [id] { Answer(id, kNoThanksButton); }), true);
    s_Prompts.push_back({id, std::move(wrapper)});
    Pause(true);
}

bool GoodRatingTool::AlertViewClickedButtonAtIndex(size_t buttonIndex)
{
    return !s_Prompts.empty() && Answer(s_Prompts.front().id, buttonIndex);
}

bool GoodRatingTool::Answer(unsigned id, size_t buttonIndex)
{
    std::deque<Prompt>::iterator prompt = s_Prompts.begin();
    while (prompt != s_Prompts.end() && prompt->id != id)
        ++prompt;
    if (prompt == s_Prompts.end())
        return false;
    // Taken out of the queue before any hook or dismissal runs, so a callback arriving from those
    // cannot answer the same prompt twice. The local owner keeps the alert alive until it is
    // dismissed below.
    std::unique_ptr<ModalWrapper> wrapper = std::move(prompt->alert);
    s_Prompts.erase(prompt);
    if (buttonIndex == kRateButton)
    {
        GameCenterHooks hooks = GetGameCenterHooks();
        if (hooks.openURL)
            hooks.openURL(kGoodRatingPageAddress);
        else
            WarningString("The rating page cannot be opened: this player opens no addresses.");
    }
    Pause(false);
    wrapper->DismissModal(true);
    wrapper->RemoveViewFromSuperview();
    return true;
}

size_t GoodRatingTool::GetShownCount()
{
    return s_Prompts.size();
}
