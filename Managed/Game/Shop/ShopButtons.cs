using KestromEngine;

// Selects an owned item of one catalogue; dimmed while the item is not owned.
public class SelectButtonBase : MenuActionBase
{
    public virtual void Refresh()
    {
    }

    // Re-armed, and dimmed (still pressable) while the record is not owned.
    protected void StartFor(ShopRecord record)
    {
        rearm = true;
        if (record != null && !record.IsOwned())
            Dim(false);
    }
}

public class SelectButtonA : SelectButtonBase
{
    public int itemIndex;

    public override void OnStartHook() { StartFor(ShopCatalog.Instance.FindItemA(itemIndex)); }

    public override void OnPress()
    {
        SelectionState.Instance.SelectItemA(itemIndex);
        base.OnPress();
    }
}

public class SelectButtonB : SelectButtonBase
{
    public int itemIndex;

    public override void OnStartHook() { StartFor(ShopCatalog.Instance.FindItemB(itemIndex)); }

    public override void OnPress()
    {
        SelectionState.Instance.SelectItemB(itemIndex);
        base.OnPress();
    }
}

public class SelectButtonC : SelectButtonBase
{
    public int itemIndex;

    public override void OnStartHook() { StartFor(ShopCatalog.Instance.FindItemC(itemIndex)); }

    public override void OnPress()
    {
        SelectionState.Instance.SelectItemC(itemIndex);
        base.OnPress();
    }
}

// A shop button that offers its record in the purchase dialog and shows
// whether the record is owned or beyond the balance with a mark.
public class ShopButtonBase : MenuActionBase
{
    public Transform mark;

    public virtual void Refresh()
    {
    }

    public override void OnStartHook()
    {
        rearm = true;
        Refresh();
    }

    public void ShowOwnedMark()
    {
        Dim(true);
        PlaceMark(PurchaseFlow.Instance.ownedMarkPrefab);
    }

    public void ShowPriceMark()
    {
        Dim(true);
        PlaceMark(PurchaseFlow.Instance.priceMarkPrefab);
    }

    public void RemoveMark()
    {
        if (mark != null)
            Destroy(mark.gameObject);
        mark = null;
    }

    void PlaceMark(Transform prefab)
    {
        RemoveMark();
        if (prefab == null)
        {
            GameEnvironment.LogWarning("The shop has no mark to show on " + name + ".");
            return;
        }
        mark = (Transform)Instantiate(prefab, Vector3.zero, Quaternion.identity);
        mark.parent = transform;
        float[] offset = GameNames.ShopMarkOffset;
        mark.localPosition = new Vector3(offset[0], offset[1], offset[2]);
    }

    // The mark of a catalogue record: owned, or a price beyond the balance.
    protected void MarkItem(ShopRecord record)
    {
        if (record.IsOwned())
            ShowOwnedMark();
        else if (record.GetPrice() > PlayerProgress.Instance.GetCoins())
            ShowPriceMark();
    }
}

public class ShopItemButtonB : ShopButtonBase
{
    public int itemIndex;

    public override void Refresh() { MarkItem(ShopCatalog.Instance.FindItemB(itemIndex)); }

    public override void OnPress()
    {
        PurchaseFlow.Instance.Offer(this, ShopCatalog.Instance.FindItemB(itemIndex));
        base.OnPress();
    }
}

public class ShopItemButtonA : ShopButtonBase
{
    public int itemIndex;

    public override void Refresh() { MarkItem(ShopCatalog.Instance.FindItemA(itemIndex)); }

    public override void OnPress()
    {
        PurchaseFlow.Instance.Offer(this, ShopCatalog.Instance.FindItemA(itemIndex));
        base.OnPress();
    }
}

// Offers the next level of one upgrade group.
public class ShopUpgradeButton : ShopButtonBase
{
    public SpriteText levelLabel;
    public int group;

    public override void Refresh()
    {
        ShopCatalog catalog = ShopCatalog.Instance;
        int level = catalog.CurrentLevel(group);
        if (levelLabel != null)
            levelLabel.SetText(level < AchievementManager.TopUpgradeLevel
                                   ? GameNames.UpgradeLevelPrefix + level.ToString(System.Globalization.CultureInfo.InvariantCulture)
                                   : GameNames.UpgradeTopLevel);
        UpgradeLevelRecord top = catalog.FindUpgrade(group, AchievementManager.TopUpgradeLevel);
        UpgradeLevelRecord next = catalog.FindUpgrade(group, level + 1);
        if (top != null && top.IsOwned())
            ShowOwnedMark();
        else if (next != null && next.GetPrice() > PlayerProgress.Instance.GetCoins())
            ShowPriceMark();
        else
            return;
        if (mark != null)
            mark.position -= new Vector3(GameNames.UpgradeMarkShift, 0.0f, 0.0f);
    }

    public override void OnPress()
    {
        PurchaseFlow.Instance.Offer(this, ShopCatalog.Instance.CurrentUpgrade(group));
        base.OnPress();
    }
}
