using KestromEngine;

// Selects an owned item of one catalogue; dimmed while the item is not owned.
public class SelectButtonBase : MenuActionBase
{
    public virtual void Refresh()
    {
    }
}

public class SelectButtonA : SelectButtonBase
{
    public int itemIndex;

    [Unbuilt("6.164")]
    public override void OnStartHook() { }

    [Unbuilt("6.164")]
    public override void OnPress() { }
}

public class SelectButtonB : SelectButtonBase
{
    public int itemIndex;

    [Unbuilt("6.164")]
    public override void OnStartHook() { }

    [Unbuilt("6.164")]
    public override void OnPress() { }
}

public class SelectButtonC : SelectButtonBase
{
    public int itemIndex;

    [Unbuilt("6.164")]
    public override void OnStartHook() { }

    [Unbuilt("6.164")]
    public override void OnPress() { }
}

// A shop button that offers its record in the purchase dialog and shows
// whether the record is owned or beyond the balance with a mark.
public class ShopButtonBase : MenuActionBase
{
    public Transform mark;

    public virtual void Refresh()
    {
    }

    [Unbuilt("6.164")]
    public override void OnStartHook() { }

    [Unbuilt("6.164")]
    public void ShowOwnedMark() { }

    [Unbuilt("6.164")]
    public void ShowPriceMark() { }

    [Unbuilt("6.164")]
    public void RemoveMark() { }
}

public class ShopItemButtonB : ShopButtonBase
{
    public int itemIndex;

    [Unbuilt("6.164")]
    public override void Refresh() { }

    [Unbuilt("6.164")]
    public override void OnPress() { }
}

public class ShopItemButtonA : ShopButtonBase
{
    public int itemIndex;

    [Unbuilt("6.164")]
    public override void Refresh() { }

    [Unbuilt("6.164")]
    public override void OnPress() { }
}

// Offers the next level of one upgrade group.
public class ShopUpgradeButton : ShopButtonBase
{
    public SpriteText levelLabel;
    public int group;

    [Unbuilt("6.164")]
    public override void Refresh() { }

    [Unbuilt("6.164")]
    public override void OnPress() { }
}
