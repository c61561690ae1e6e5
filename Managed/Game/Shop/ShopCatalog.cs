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
    // Granting again changes nothing, so every new catalogue grants.
    public override void Init()
    {
        FindItemA(0).SetOwned();
        FindItemB(0).SetOwned();
        int[] groups = { 1, 2, 3, 4, 0 };
        foreach (int group in groups)
            FindUpgrade(group, 1).SetOwned();
        FindItemC(0).SetOwned();
        FindItemC(1).SetOwned();
    }

    public CatalogItemRecord FindItemA(int index) { return FindItem(GameTables.ItemsA, index); }

    public CatalogItemRecord FindItemB(int index) { return FindItem(GameTables.ItemsB, index); }

    public CatalogItemRecord FindItemC(int index) { return FindItem(GameTables.ItemsC, index); }

    static CatalogItemRecord FindItem(CatalogItemRecord[] items, int index)
    {
        foreach (CatalogItemRecord record in items)
        {
            if (record.index == index)
                return record;
        }
        return null;
    }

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

    // The pack the store sells under this product; none for another text.
    public CoinPackRecord CoinPackOfProduct(string product)
    {
        foreach (CoinPackRecord pack in GameTables.CoinPacks)
        {
            if (pack.Key() == product)
                return pack;
        }
        return null;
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
    public const int BuySound = 4;
    public const int ShopMusic = 1;

    public Transform ownedMarkPrefab;
    public Transform priceMarkPrefab;
    public ShopButtonBase offerButton;
    public ShopRecord offered;

    public override void Init()
    {
        CheckAchievements();
        GameAudio.Instance.Play(ShopMusic);
    }

    // The dialog shows the record as soon as it stops moving; until then a
    // buy takes nothing.
    public void Offer(ShopButtonBase button, ShopRecord record)
    {
        offerButton = button;
        offered = record;
        button.Refresh();
        PurchaseDialog.Instance.Show(record, button.transform);
    }

    public void BuyOffered()
    {
        TryBuyOffered();
        SoundBank.Instance.PlaySound(BuySound);
        CheckAchievements();
    }

    // One purchase a press, for what the dialog shows at rest: a buy never
    // takes a record the player did not see, nor one already owned.
    void TryBuyOffered()
    {
        if (offered == null || !PurchaseDialog.Instance.ShowsAtRest(offered))
            return;
        UpgradeLevelRecord upgrade = offered as UpgradeLevelRecord;
        if (upgrade != null)
        {
            if (upgrade.level >= AchievementManager.TopUpgradeLevel)
                return;
            UpgradeLevelRecord next = ShopCatalog.Instance.FindUpgrade(upgrade.group, upgrade.level + 1);
            if (next == null || !Pay(next))
                return;
            RefreshShopButtons();
            Offer(offerButton, next);
            return;
        }
        if (!Pay(offered))
            return;
        if (offerButton != null)
            offerButton.Undim();
        RefreshShopButtons();
        PurchaseDialog.Instance.Show(null, null);
    }

    // The marks follow the purchase at once, as the screen would show them
    // opened again: the tick on what was bought, the price on what the
    // balance no longer pays for.
    static void RefreshShopButtons()
    {
        foreach (Object found in FindObjectsOfType(typeof(ShopButtonBase)))
            ((ShopButtonBase)found).Refresh();
    }

    // Takes the price and grants the record; false, changing nothing, when
    // it is owned already or beyond the balance.
    static bool Pay(ShopRecord record)
    {
        PlayerProgress progress = PlayerProgress.Instance;
        if (record.IsOwned() || record.GetPrice() > progress.GetCoins())
            return false;
        progress.SetCoins(progress.GetCoins() - record.GetPrice(), PlayerProgress.Purchase + " of " + record.Key());
        record.SetOwned();
        return true;
    }

    public void CheckAchievements()
    {
        AchievementManager achievements = AchievementManager.Instance;
        achievements.CheckAllItemsA();
        achievements.CheckAllItemsB();
        achievements.CheckAllUpgradesMaxed();
        achievements.CheckCollectionComplete();
    }
}

// Which owned item of each catalogue is in use, with the captions of the
// selected launcher.
public class SelectionState : SingleInstanceBehaviour<SelectionState>
{
    public const float CaptionFadeSeconds = 0.3f;
    public const float CaptionWaitSeconds = 0.5f;

    public SelectionCursorB cursorB;
    public SelectionCursorA cursorA;
    public SelectionCursorC cursorC;
    public SpriteText nameText;
    public SpriteText descriptionText;
    public int selectedB;
    public int selectedA;
    public int selectedC;
    public bool restoreOnStart;

    public override void Init()
    {
        GameAudio.Instance.Play(PurchaseFlow.ShopMusic);
    }

    public void SelectItemB(int i)
    {
        selectedB = i;
        if (cursorB != null)
            cursorB.Select(i);
        else
            KeepWithoutCursor("B", i, PlayerProgress.Instance.SetCounterA);
    }

    public void SelectItemA(int i)
    {
        selectedA = i;
        if (cursorA != null)
            cursorA.Select(i);
        else
            KeepWithoutCursor("A", i, PlayerProgress.Instance.SetSavedLevel);
    }

    public void SelectItemC(int i)
    {
        selectedC = i;
        if (cursorC != null)
            cursorC.Select(i);
        else
            KeepWithoutCursor("C", i, PlayerProgress.Instance.SetCounterB);
        if (nameText != null && descriptionText != null)
            StartCoroutine(Caption(i));
    }

    // A screen whose selection has no cursor is a fault of its scene, logged;
    // the choice is still kept where the cursor would keep it, so the play
    // button plays what was chosen (and selects launcher 0 from any screen).
    void KeepWithoutCursor(string catalogue, int i, System.Action<int> keep)
    {
        GameEnvironment.LogWarning("The selection of catalogue " + catalogue + " is missing its cursor on \"" + name +
                                   "\"; item " + i + " is kept without it.");
        keep(i);
    }

    public int GetSelectedB() { return selectedB; }
    public int GetSelectedA() { return selectedA; }
    public int GetSelectedC() { return selectedC; }

    IEnumerator Caption(int i)
    {
        if (!string.IsNullOrEmpty(nameText.Text))
        {
            Tween.FadeTo(nameText.gameObject, 0.0f, CaptionFadeSeconds);
            Tween.FadeTo(descriptionText.gameObject, 0.0f, CaptionFadeSeconds);
            yield return new WaitForSeconds(CaptionWaitSeconds);
        }
        ShopRecord record = ShopCatalog.Instance.FindItemC(i);
        if (record != null)
        {
            bool first = OptionSetting.Instance.Get() == 0;
            nameText.SetText(first ? record.GetText1() : record.GetText2());
            descriptionText.SetText(first ? record.GetText3() : record.GetText4());
            nameText.SetText(nameText.Text + GameNames.CaptionSuffix);
        }
        Tween.FadeTo(nameText.gameObject, 1.0f, CaptionFadeSeconds);
        Tween.FadeTo(descriptionText.gameObject, 1.0f, CaptionFadeSeconds);
    }

    void Start()
    {
        if (restoreOnStart)
            SelectItemC(PlayerProgress.Instance.GetCounterB());
    }
}

// A cursor that glides to the selected button of one catalogue and keeps
// the selection in one value of the player's progress. A saved value that
// names no slot (an older or damaged store) selects slot 0, logged once.
public abstract class SelectionCursor : MonoBehaviour
{
    public const float GlideRate = 8.0f;

    public Component[] slots;
    public Transform cursor;
    public int selected;

    public void Select(int i)
    {
        selected = SlotOrFirst(i);
        Store(selected);
    }

    protected abstract void Store(int value);

    protected virtual Vector3 Offset() { return new Vector3(0.0f, 0.0f, -0.1f); }

    protected int SlotOrFirst(int i)
    {
        if (slots != null && i >= 0 && i < slots.Length)
            return i;
        GameEnvironment.LogWarning("Selection " + i + " names no slot of " + name + "; slot 0 is selected.");
        return 0;
    }

    void Update()
    {
        if (cursor == null || slots == null || selected < 0 || selected >= slots.Length || slots[selected] == null)
            return;
        Vector3 target = slots[selected].transform.position + Offset();
        cursor.position = Vector3.Lerp(cursor.position, target, GlideRate * Time.deltaTime);
    }
}

// Catalogue A: the saved level number.
public class SelectionCursorA : SelectionCursor
{
    protected override void Store(int value) { PlayerProgress.Instance.SetSavedLevel(value); }

    void Start() { Select(PlayerProgress.Instance.GetSavedLevel()); }
}

// Catalogue B: the progress store's first counter.
public class SelectionCursorB : SelectionCursor
{
    protected override void Store(int value) { PlayerProgress.Instance.SetCounterA(value); }

    void Start() { Select(PlayerProgress.Instance.GetCounterA()); }
}

// Catalogue C, the launchers: the progress store's second counter.
public class SelectionCursorC : SelectionCursor
{
    protected override void Store(int value) { PlayerProgress.Instance.SetCounterB(value); }

    protected override Vector3 Offset() { return new Vector3(0.0f, 0.0f, -4.0f); }
}
