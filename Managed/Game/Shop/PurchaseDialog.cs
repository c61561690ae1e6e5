using System.Collections;
using System.Globalization;
using KestromEngine;

// The shop's dialog: slides up with a record's picture, texts and price and
// the buy button, slides down for the next record; Show with no record
// hides it. A request while it moves waits for the move to end, the latest
// one only: every record a player taps is shown, and none that a later tap
// replaced. What it shows at rest (ShowsAtRest) is the one record a buy may
// take.
public class PurchaseDialog : SingleInstanceBehaviour<PurchaseDialog>
{
    public const float SlideSeconds = 0.3f;
    public const float SlideDepth = 10.0f;
    public const int SlideOutSound = 2;
    public const int SlideInSound = 3;
    public const float UpgradeIconScale = 1.2f;
    public const float ItemIconScale = 0.85f;
    public static readonly float[] PulseScales = { 0.75f, 1.1f, 0.8f, 0.64f, 0.7f };

    public SpriteText titleText;
    public SpriteText lineText;
    public SpriteText levelText;
    public SpriteText detailText;
    public SpriteText priceText;
    public Renderer levelIcon;
    public Transform icon;
    public Transform spare;
    public MenuActionBase buyButton;
    public MenuActionBase closeButton;
    public Vector3 restPosition;
    public bool hidden;
    public bool busy;
    public Vector3 anchorPosition;

    // The record on show (or on its way in); none while hidden.
    public ShopRecord Shown { get; private set; }

    // The request that waits for the dialog to stop moving.
    bool m_HasPending;
    ShopRecord m_PendingRecord;
    Transform m_PendingAnchor;

    public override void Init()
    {
        titleText = ChildComponent<SpriteText>(GameNames.DialogTitle);
        lineText = ChildComponent<SpriteText>(GameNames.DialogLine);
        levelText = ChildComponent<SpriteText>(GameNames.DialogLevel);
        detailText = ChildComponent<SpriteText>(GameNames.DialogDetail);
        priceText = ChildComponent<SpriteText>(GameNames.DialogPrice);
        levelIcon = ChildComponent<Renderer>(GameNames.DialogLevelIcon);
        icon = transform.Find(GameNames.DialogIcon);
        spare = transform.Find(GameNames.DialogSpare);
        bool first = OptionSetting.Instance.Get() == 0;
        buyButton = ChildComponent<MenuActionBase>(first ? GameNames.DialogBuy : GameNames.DialogBuyAlternative);
        Transform close = transform.Find(GameNames.DialogClose);
        if (close != null)
            closeButton = close.GetComponent<MenuActionBase>();
        restPosition = transform.localPosition;
        transform.localPosition = HiddenPosition();
        hidden = true;
    }

    T ChildComponent<T>(string childName) where T : Component
    {
        Transform child = transform.Find(childName);
        T found = child != null ? child.GetComponent<T>() : null;
        if (found == null)
            GameEnvironment.LogWarning("The purchase dialog has no " + childName + " child with its part.");
        return found;
    }

    Vector3 HiddenPosition() { return restPosition + new Vector3(0.0f, -SlideDepth, 0.0f); }

    public void Show(ShopRecord record, Transform anchor)
    {
        m_HasPending = true;
        m_PendingRecord = record;
        m_PendingAnchor = anchor;
        if (busy)
            return;
        busy = true;
        StartCoroutine(ShowRoutine());
    }

    // Whether the dialog stands still showing this record, its texts and
    // price in full view, with nothing waiting to replace it.
    public bool ShowsAtRest(ShopRecord record)
    {
        return record != null && !busy && !hidden && Shown == record;
    }

    // The anchor's picture in place of the icon: same place and parent, white,
    // and no button of its own.
    public void CopyIcon(Transform source)
    {
        if (source == null || icon == null)
            return;
        anchorPosition = source.position - new Vector3(0.0f, 0.0f, 1.0f);
        Transform copy = (Transform)Instantiate(source, icon.position, icon.rotation);
        copy.parent = icon.parent;
        if (copy.renderer != null)
            copy.renderer.material.color = Color.white;
        MenuActionBase button = copy.GetComponent<MenuActionBase>();
        if (button != null)
            DestroyImmediate(button);
        Destroy(icon.gameObject);
        icon = copy;
    }

    public Vector3 GetAnchorPosition() { return anchorPosition; }
    public void SetAnchorPosition(Vector3 position) { anchorPosition = position; }

    IEnumerator SlideOut()
    {
        SoundBank.Instance.PlaySound(SlideOutSound);
        yield return StartCoroutine(Slide(restPosition, HiddenPosition()));
        hidden = true;
    }

    IEnumerator SlideIn()
    {
        SoundBank.Instance.PlaySound(SlideInSound);
        yield return StartCoroutine(Slide(HiddenPosition(), restPosition));
        hidden = false;
    }

    IEnumerator Slide(Vector3 from, Vector3 to)
    {
        RunTimer timer = new RunTimer(SlideSeconds);
        while (!timer.IsExpired)
        {
            transform.localPosition = Vector3.Lerp(from, to, timer.Progress);
            yield return null;
        }
        transform.localPosition = to;
    }

    // Shows the waiting requests one after another until none waits; a
    // request that came while the last one slid out replaces it unseen.
    IEnumerator ShowRoutine()
    {
        while (m_HasPending)
        {
            ShopRecord record = m_PendingRecord;
            Transform anchor = m_PendingAnchor;
            m_HasPending = false;
            m_PendingRecord = null;
            m_PendingAnchor = null;
            Shown = record;
            if (!hidden)
                yield return StartCoroutine(SlideOut());
            if (m_HasPending || record == null)
                continue;
            UpgradeLevelRecord upgrade = record as UpgradeLevelRecord;
            CatalogItemRecord item = record as CatalogItemRecord;
            if (upgrade != null)
                FillUpgrade(upgrade, anchor);
            else if (item != null)
                FillItem(item, anchor);
            else
                yield return StartCoroutine(FillMessage(record));
            yield return StartCoroutine(SlideIn());
        }
        busy = false;
    }

    static bool FirstTexts() { return OptionSetting.Instance.Get() == 0; }

    static string Name(ShopRecord record) { return FirstTexts() ? record.GetText1() : record.GetText2(); }

    static string Description(ShopRecord record) { return FirstTexts() ? record.GetText3() : record.GetText4(); }

    static string Decimal(int value) { return value.ToString(CultureInfo.InvariantCulture); }

    static void Put(SpriteText text, string value)
    {
        if (text != null)
            text.SetText(value);
    }

    void ScaledIcon(Transform anchor, float scale)
    {
        CopyIcon(anchor);
        if (icon != null)
            icon.localScale = new Vector3(scale, scale, scale);
    }

    void SetLevelIcon(bool shown)
    {
        if (levelIcon != null)
            levelIcon.enabled = shown;
    }

    // The price the player can pay with the buy button, or the shortfall without it.
    void ShowPrice(int price)
    {
        if (price <= PlayerProgress.Instance.GetCoins())
        {
            Put(priceText, Decimal(price));
            if (buyButton != null)
                buyButton.Undim();
        }
        else
        {
            Put(priceText, GameNames.DialogShortPrefix + Decimal(price));
            HideBuyButton();
        }
    }

    void HideBuyButton()
    {
        if (buyButton != null)
            buyButton.Hide();
    }

    void FillUpgrade(UpgradeLevelRecord upgrade, Transform anchor)
    {
        ScaledIcon(anchor, UpgradeIconScale);
        Put(titleText, Name(upgrade));
        Put(lineText, GameNames.DialogLinePrefix + Description(upgrade));
        UpgradeLevelRecord next = upgrade.level < AchievementManager.TopUpgradeLevel
                                      ? ShopCatalog.Instance.FindUpgrade(upgrade.group, upgrade.level + 1)
                                      : null;
        if (next == null)
        {
            Put(levelText, GameNames.DialogTopLevel);
            Put(detailText, "");
            Put(priceText, "");
            SetLevelIcon(false);
            HideBuyButton();
            return;
        }
        Put(levelText, GameNames.DialogLevelPrefix + Decimal(upgrade.level + 1));
        SetLevelIcon(true);
        Put(detailText, GameNames.DialogDetailPrefix + (FirstTexts() ? next.GetText3() : next.GetText4()));
        ShowPrice(next.GetPrice());
    }

    void FillItem(CatalogItemRecord item, Transform anchor)
    {
        ScaledIcon(anchor, ItemIconScale);
        Put(titleText, Name(item));
        Put(lineText, GameNames.DialogLinePrefix + Description(item));
        Put(levelText, "");
        Put(detailText, "");
        SetLevelIcon(false);
        if (item.IsOwned())
        {
            Put(priceText, GameNames.DialogOwned);
            HideBuyButton();
        }
        else
        {
            ShowPrice(item.GetPrice());
        }
    }

    // A coin pack or an offer: its texts and amount, the icon pulsing a frame a scale.
    IEnumerator FillMessage(ShopRecord record)
    {
        CoinPackRecord pack = record as CoinPackRecord;
        Put(titleText, Name(record));
        Put(lineText, Description(record));
        Put(levelText, "");
        Put(detailText, pack != null ? Decimal(pack.amount) : "");
        Put(priceText, "");
        SetLevelIcon(false);
        HideBuyButton();
        foreach (float scale in PulseScales)
        {
            if (icon != null)
                icon.localScale = new Vector3(scale, scale, scale);
            yield return null;
        }
    }
}
