using KestromEngine;

// The coin pack screen: a pack button opens the pack's details in the
// purchase dialog beside it, the confirm button grants the pack's coins.
public class CoinPackScreen : SingleInstanceBehaviour<CoinPackScreen>
{
    public Component anchor;
    public Component busyOverlay;
    public MenuActionBase[] packButtons;
    public MenuActionBase[] otherButtons;
    public MenuActionBase confirmButton;
    public int selectedPack;

    [Unbuilt("6.138")]
    void Start() { }

    [Unbuilt("6.138")]
    public void OpenPack(int index, Component opener) { }

    [Unbuilt("6.138")]
    public void Confirm() { }

    [Unbuilt("6.138")]
    public void ShowMessage(ShopRecord record) { }

    [Unbuilt("6.138")]
    public Transform GetAnchor() { return null; }

    [Unbuilt("6.138")]
    public void Ready() { }
}
