// The game's fixed tuning and catalogue data, built once on first touch in
// the order below and never written afterwards. Users find a row by a
// linear scan on its key; the first match wins. Level 1 of every upgrade
// group and entry 0 of every catalogue cost nothing: they are owned from
// the start.
public static class GameTables
{
    public static readonly ActorSetting[] ActorSettings = {
        MakeActorSetting(0, 3, 1.0f, 18.0f),
        MakeActorSetting(1, 1, 40.0f, 24.0f),
        MakeActorSetting(2, 3, 20.0f, 13.0f),
        MakeActorSetting(3, 5, 0.5f, 0.5f),
        MakeActorSettingFull(4, 1, 10.0f, 45.0f, 0.0f, -20.0f, 3.0f),
        MakeActorSettingFull(5, 1, 12.0f, 45.0f, 10.0f, 10.0f, 4.0f),
        MakeActorSettingFull(6, 3, 15.0f, 46.0f, 0.8f, 0.8f, 1.2f),
    };

    // Each group's name and, for the display option's second value, its
    // other name; each level's short name and its longer description.
    const string KickName = "Kick";
    const string KickText = "Kick power";
    const string InkName = "Ink Tank";
    const string InkText = "Ink supply";
    const string BounceName = "Bounce";
    const string BounceText = "Springs";
    const string PowerName = "Power-ups";
    const string PowerText = "Boosts";
    const string LaunchName = "Launcher";
    const string LaunchText = "Launch pad";

    public static readonly UpgradeLevelRecord[] Upgrades = {
        MakeUpgrade(1, 1, KickName, KickText, "Soft kick", "Where everyone starts.", 0, 2.0f),
        MakeUpgrade(1, 2, KickName, KickText, "Strong kick", "A stronger kick.", 200, 3.0f),
        MakeUpgrade(1, 3, KickName, KickText, "Mighty kick", "A mighty kick.", 400, 4.0f),
        MakeUpgrade(1, 4, KickName, KickText, "Super kick", "The strongest kick there is.", 800, 5.0f),
        MakeUpgrade(2, 1, InkName, InkText, "Small tank", "A small tank.", 0, 0.5f),
        MakeUpgrade(2, 2, InkName, InkText, "Big tank", "A bigger tank.", 350, 1.0f),
        MakeUpgrade(2, 3, InkName, InkText, "Large tank", "A large tank.", 700, 1.5f),
        MakeUpgrade(2, 4, InkName, InkText, "Huge tank", "A bottomless tank.", 1400, 2.0f),
        MakeUpgrade(3, 1, BounceName, BounceText, "Soft bounce", "A soft bounce.", 0, 0.15f),
        MakeUpgrade(3, 2, BounceName, BounceText, "Springy bounce", "A springy bounce.", 400, 0.3f),
        MakeUpgrade(3, 3, BounceName, BounceText, "Lively bounce", "A lively bounce.", 800, 0.45f),
        MakeUpgrade(3, 4, BounceName, BounceText, "Wild bounce", "A wild bounce.", 1600, 0.6f),
        MakeUpgrade(4, 1, PowerName, PowerText, "Short boost", "A short boost.", 0, 1.0f),
        MakeUpgrade(4, 2, PowerName, PowerText, "Longer boost", "A longer boost.", 450, 2.0f),
        MakeUpgrade(4, 3, PowerName, PowerText, "Long boost", "A long boost.", 900, 3.0f),
        MakeUpgrade(4, 4, PowerName, PowerText, "Lasting boost", "A boost that lasts.", 1800, 5.0f),
        MakeUpgrade(0, 1, LaunchName, LaunchText, "Gentle launch", "A gentle launch.", 0, 1.0f),
        MakeUpgrade(0, 2, LaunchName, LaunchText, "Brisk launch", "A brisk launch.", 500, 2.0f),
        MakeUpgrade(0, 3, LaunchName, LaunchText, "Fast launch", "A fast launch.", 1000, 3.0f),
        MakeUpgrade(0, 4, LaunchName, LaunchText, "Rocket launch", "A rocket launch.", 2000, 4.0f),
    };

    public static readonly CatalogItemRecord[] ItemsA = {
        MakeItemA(0, "Meadow", "Meadow", "The first world.", "Green hills and a light wind.", 0),
        MakeItemA(1, "Desert", "Dunes", "The second world.", "Hot sand and long hops.", 250),
        MakeItemA(2, "Forest", "Woods", "The third world.", "Tall trees and deep shade.", 500),
        MakeItemA(3, "Glacier", "Ice", "The fourth world.", "Slippery and cold.", 750),
        MakeItemA(4, "Volcano", "Lava", "The fifth world.", "Hot rocks and fast winds.", 1000),
    };

    const string HatText = "Hat";

    public static readonly CatalogItemRecord[] ItemsB = {
        MakeItemB(0, "No hat", "No hat", "Bare-headed.", "As you were born.", 0),
        MakeItemB(1, HatText, HatText, HatText, HatText, 500),
        MakeItemB(2, "Cap", "Cap", "A red cap.", "Shades the eyes.", 500),
        MakeItemB(3, "Crown", "Crown", "A golden crown.", "Fit for a king.", 500),
        MakeItemB(4, "Helmet", "Helmet", "A flight helmet.", "Safety first.", 500),
        MakeItemB(5, "Beanie", "Beanie", "A wool beanie.", "Warm in the wind.", 500),
    };

    public static readonly CatalogItemRecord[] ItemsC = {
        MakeItemC(0, "Striker", "Striker", "The classic kicker.", "Kicks straight and true.", 0),
        MakeItemC(1, "Catapult", "Catapult", "An old catapult.", "Throws high.", 0),
        MakeItemC(2, "Cannon", "Cannon", "A circus cannon.", "Shoots far.", 0),
    };

    const string PackOfferText = "A bundle of coins";
    const string PackValueText = "Good value";

    public static readonly CoinPackRecord[] CoinPacks = {
        MakeCoinPack(0, "Handful", "A handful of coins", "10 coins", "Free", "coins.handful", 10),
        MakeCoinPack(1, "Pouch", "A pouch of coins", "250 coins", PackOfferText, PackValueText, 250),
        MakeCoinPack(2, "Bag", "A bag of coins", "1000 coins", PackOfferText, PackValueText, 1000),
        MakeCoinPack(3, "Chest", "A chest of coins", "8000 coins", "Great value", "coins.chest", 8000),
        MakeCoinPack(4, "Vault", "A vault of coins", "25000 coins", "Best value", "coins.vault", 25000),
    };

    public static readonly OfferRecord OfferA =
        MakeOffer("Free coins", "Watch a video", "Coins for a video.", "Watch a short video for coins.");
    public static readonly OfferRecord OfferB =
        MakeOffer("More games", "Try our other games", "Another game.", "Have a look at another game.");

    public static ActorSetting MakeActorSetting(int kind, int count, float x, float y)
    {
        ActorSetting setting = new ActorSetting();
        setting.kind = kind;
        setting.count = count;
        setting.x = x;
        setting.y = y;
        return setting;
    }

    public static ActorSetting MakeActorSettingFull(int kind, int count, float a, float b, float x, float y, float c)
    {
        ActorSetting setting = MakeActorSetting(kind, count, x, y);
        setting.flag = true;
        setting.a = a;
        setting.b = b;
        setting.c = c;
        return setting;
    }

    public static UpgradeLevelRecord MakeUpgrade(int group, int level, string groupName, string groupDescription,
                                                 string levelName, string levelDescription, int price, float value)
    {
        return new UpgradeLevelRecord(group, level, groupName, groupDescription, levelName, levelDescription, price,
                                      value);
    }

    public static CatalogItemRecord MakeItemA(int index, string text1, string text2, string text3, string text4, int price)
    {
        return new CatalogItemRecordA(index, text1, text2, text3, text4, price);
    }

    public static CatalogItemRecord MakeItemB(int index, string text1, string text2, string text3, string text4, int price)
    {
        return new CatalogItemRecordB(index, text1, text2, text3, text4, price);
    }

    public static CatalogItemRecord MakeItemC(int index, string text1, string text2, string text3, string text4, int price)
    {
        return new CatalogItemRecordC(index, text1, text2, text3, text4, price);
    }

    public static CoinPackRecord MakeCoinPack(int index, string text1, string text2, string text3, string text4,
                                              string text5, int amount)
    {
        return new CoinPackRecord(index, text1, text2, text3, text4, text5, amount);
    }

    public static OfferRecord MakeOffer(string text1, string text2, string text3, string text4)
    {
        return new OfferRecord(text1, text2, text3, text4);
    }

    // Pairs of texts of the two display options, both in the game's one
    // language; the first when the option is 0. The social unlock's waiting, thank-you and not-liked texts, then
    // the coin pack screen's video reward and no-video messages.
    public static string SelectTextWaiting(bool first) { return first ? "Asking Facebook..." : "Checking Facebook..."; }
    public static string SelectTextThanks(bool first) { return first ? "Thanks for the like!" : "Thank you for the like!"; }
    public static string SelectTextNotLiked(bool first) { return first ? "Like our page to unlock" : "Like our page to open it"; }
    public static string SelectTextReward(bool first) { return first ? "Coins for your video!" : "Video coins for you!"; }
    public static string SelectTextNoVideo(bool first) { return first ? "No video right now" : "No video for now"; }
}
