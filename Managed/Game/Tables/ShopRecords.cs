using System.Globalization;
using System.Runtime.InteropServices;

// One row of per-kind actor tuning; 32 bytes when marshalled (the flag as a
// 4-byte boolean).
[StructLayout(LayoutKind.Sequential)]
public struct ActorSetting
{
    public int kind;
    public int count;
    public bool flag;
    public float a;
    public float b;
    public float x;
    public float y;
    public float c;
}

// Base of everything the shop sells or shows: four texts and a price in
// coins. Ownership is a saved flag named after Key().
public abstract class ShopRecord
{
    public string text1;
    public string text2;
    public string text3;
    public string text4;
    public int price;

    protected ShopRecord(string text1, string text2, string text3, string text4, int price)
    {
        this.text1 = text1;
        this.text2 = text2;
        this.text3 = text3;
        this.text4 = text4;
        this.price = price;
    }

    public virtual int GetPrice() { return price; }
    public virtual string GetText4() { return text4; }
    public virtual string GetText3() { return text3; }
    public virtual string GetText2() { return text2; }
    public virtual string GetText1() { return text1; }
    public abstract string Key();

    // Read through the record's saved once-flag.
    public bool IsOwned()
    {
        return new ItemOwnedFlag(this).IsSet();
    }

    [Unbuilt("6.164")]
    public void SetOwned() { }
}

// One level (1-4) of one upgrade group (0-4); the texts are the group's
// name and description, then the level's.
public class UpgradeLevelRecord : ShopRecord
{
    public int group;
    public int level;
    public float value;

    public UpgradeLevelRecord(int group, int level, string groupName, string groupDescription, string levelName,
                              string levelDescription, int price, float value)
        : base(groupName, groupDescription, levelName, levelDescription, price)
    {
        this.group = group;
        this.level = level;
        this.value = value;
    }

    // The groups' names in keys, by group number.
    public static readonly string[] GroupNames = { "Launch", "Kick", "Ink", "Bounce", "Power" };

    public override string Key()
    {
        string groupName = group >= 0 && group < GroupNames.Length ? GroupNames[group] : "Group" + group;
        return "upgrade." + groupName + "." + level.ToString(CultureInfo.InvariantCulture);
    }
}

// An item of one of the three catalogues; each catalogue keys its items
// under a prefix of its own.
public abstract class CatalogItemRecord : ShopRecord
{
    public int index;

    protected CatalogItemRecord(int index, string text1, string text2, string text3, string text4, int price)
        : base(text1, text2, text3, text4, price)
    {
        this.index = index;
    }
}

public class CatalogItemRecordA : CatalogItemRecord
{
    public CatalogItemRecordA(int index, string text1, string text2, string text3, string text4, int price)
        : base(index, text1, text2, text3, text4, price) { }

    [Unbuilt("6.164")]
    public override string Key() { return null; }
}

public class CatalogItemRecordB : CatalogItemRecord
{
    public CatalogItemRecordB(int index, string text1, string text2, string text3, string text4, int price)
        : base(index, text1, text2, text3, text4, price) { }

    [Unbuilt("6.164")]
    public override string Key() { return null; }
}

public class CatalogItemRecordC : CatalogItemRecord
{
    public CatalogItemRecordC(int index, string text1, string text2, string text3, string text4, int price)
        : base(index, text1, text2, text3, text4, price) { }

    [Unbuilt("6.164")]
    public override string Key() { return null; }
}

// A pack of coins from the store: five texts (the fifth the store's product
// text) and no price in coins.
public class CoinPackRecord : ShopRecord
{
    public int index;
    public int amount;
    public string text5;

    public CoinPackRecord(int index, string text1, string text2, string text3, string text4, string text5, int amount)
        : base(text1, text2, text3, text4, 0)
    {
        this.index = index;
        this.text5 = text5;
        this.amount = amount;
    }

    [Unbuilt("6.164")]
    public override string Key() { return null; }
}

public class OfferRecord : ShopRecord
{
    public OfferRecord(string text1, string text2, string text3, string text4)
        : base(text1, text2, text3, text4, 0) { }

    [Unbuilt("6.164")]
    public override string Key() { return null; }
}

// The shop's item enumerations, in catalogue order: catalogue A's worlds
// (the saved level), B's models (counter A) and C's launchers (counter B).
// Analytics name a choice by its member.
public enum WorldItem { Meadow, Desert, Forest, Glacier, Volcano }

public enum ModelItem { NoHat, Hat, Cap, Crown, Helmet, Beanie }

public enum LauncherItem { Striker, Catapult, Cannon }
