using System.Collections;
using KestromEngine;

// The saved once-flag that says a shop record is owned, named after the
// record's key.
public class ItemOwnedFlag : OnceFlag
{
    public const string Prefix = "owned.";

    public ItemOwnedFlag(ShopRecord record) : base(Prefix + record.Key()) { }
}

// Finds the shop's records and grants what every player owns from the
// start; the flight reads the current level of an upgrade group here.
public class ShopCatalog : SingleInstanceBehaviour<ShopCatalog>
{
    [Unbuilt("6.164")]
    public override void Init() { }

    [Unbuilt("6.164")]
    public CatalogItemRecord FindItemA(int index) { return null; }

    [Unbuilt("6.164")]
    public CatalogItemRecord FindItemB(int index) { return null; }

    [Unbuilt("6.164")]
    public CatalogItemRecord FindItemC(int index) { return null; }

    public UpgradeLevelRecord FindUpgrade(int group, int level)
    {
        foreach (UpgradeLevelRecord record in GameTables.Upgrades)
        {
            if (record.group == group && record.level == level)
                return record;
        }
        return null;
    }

    // The level before the first one not owned; 4 when all are.
    public int CurrentLevel(int group)
    {
        for (int level = 2; level <= 4; ++level)
        {
            UpgradeLevelRecord record = FindUpgrade(group, level);
            if (record == null || !record.IsOwned())
                return level - 1;
        }
        return 4;
    }

    // The flight reads the value of this record.
    public UpgradeLevelRecord CurrentUpgrade(int group)
    {
        return FindUpgrade(group, CurrentLevel(group));
    }

    public CoinPackRecord CoinPack(int i)
    {
        return GameTables.CoinPacks[i];
    }

    public OfferRecord OfferA()
    {
        return GameTables.OfferA;
    }

    public OfferRecord OfferB()
    {
        return GameTables.OfferB;
    }
}

// Buys what the last pressed shop button offered. Every attempt, bought or
// not, ends with the buy sound and a fresh achievement check.
public class PurchaseFlow : SingleInstanceBehaviour<PurchaseFlow>
{
    public Transform ownedMarkPrefab;
    public Transform priceMarkPrefab;
    public ShopButtonBase offerButton;
    public ShopRecord offered;

    [Unbuilt("6.164")]
    public override void Init() { }

    [Unbuilt("6.164")]
    public void Offer(ShopButtonBase button, ShopRecord record) { }

    [Unbuilt("6.164")]
    public void BuyOffered() { }

    [Unbuilt("6.164")]
    public void CheckAchievements() { }
}

// Which owned item of each catalogue is in use, with the captions of the
// selected launcher.
public class SelectionState : SingleInstanceBehaviour<SelectionState>
{
    public SelectionCursorB cursorB;
    public SelectionCursorA cursorA;
    public SelectionCursorC cursorC;
    public SpriteText nameText;
    public SpriteText descriptionText;
    public int selectedB;
    public int selectedA;
    public int selectedC;
    public bool restoreOnStart;

    [Unbuilt("6.164")]
    public override void Init() { }

    [Unbuilt("6.164")]
    public void SelectItemB(int i) { }

    [Unbuilt("6.164")]
    public void SelectItemA(int i) { }

    [Unbuilt("6.164")]
    public void SelectItemC(int i) { }

    public int GetSelectedB() { return selectedB; }
    public int GetSelectedA() { return selectedA; }
    public int GetSelectedC() { return selectedC; }

    [Unbuilt("6.164")]
    IEnumerator Caption(int i) { yield break; }

    [Unbuilt("6.164")]
    void Start() { }
}

// A cursor that glides to the selected button of one catalogue and keeps
// the selection in one value of the player's progress.
public abstract class SelectionCursor : MonoBehaviour
{
    public Component[] slots;
    public Transform cursor;
    public int selected;

    [Unbuilt("6.164")]
    public void Select(int i) { }

    [Unbuilt("6.164")]
    void Update() { }
}

// Catalogue A: the saved level number.
public class SelectionCursorA : SelectionCursor
{
    [Unbuilt("6.164")]
    void Start() { }
}

// Catalogue B: the progress store's first counter.
public class SelectionCursorB : SelectionCursor
{
    [Unbuilt("6.164")]
    void Start() { }
}

// Catalogue C, the launchers: the progress store's second counter.
public class SelectionCursorC : SelectionCursor
{
}
