using System;

// The game's happenings as analytics events, each with one named parameter.
public class GameAnalytics : SingleInstanceBehaviour<GameAnalytics>
{
    const string LevelEvent = "Level";
    const string LevelEndEvent = "LevelEnd";
    const string LevelParameter = "world";
    const string CharacterEvent = "Character";
    const string ModelRunEvent = "ModelRun";
    const string CharacterParameter = "selected";
    const string StoryEvent = "ShareStory";
    const string VideoOfferEvent = "VideoOfferTap";
    const string PlaceParameter = "source";
    const string OutsideShop = "MainMenu";
    const string InShop = "CoinShop";

    public void logChoiceA(Enum level)
    {
        Log(LevelEvent, LevelParameter, level.ToString());
    }

    public void logChoiceB(Enum level)
    {
        Log(LevelEndEvent, LevelParameter, level.ToString());
    }

    public void logChoiceC(Enum character)
    {
        Log(CharacterEvent, CharacterParameter, character.ToString());
    }

    public void logChoiceD(Enum model)
    {
        Log(ModelRunEvent, CharacterParameter, model.ToString());
    }

    public void logFlagA(bool outsideShop)
    {
        Log(StoryEvent, PlaceParameter, Place(outsideShop));
    }

    // outsideShop: the video button stands outside the coin shop screen.
    public void logVideoOffer(bool outsideShop)
    {
        Log(VideoOfferEvent, PlaceParameter, Place(outsideShop));
    }

    static string Place(bool outsideShop)
    {
        return outsideShop ? OutsideShop : InShop;
    }

    static void Log(string eventName, string parameter, string value)
    {
        Flurry.logEvent(eventName, new string[] { parameter, value });
    }
}
