using KestromEngine;

// The coin pack screen: a pack button opens the pack's details in the
// purchase dialog beside it; the confirm button buys that pack from the
// store, with the busy overlay on until the store answers. The coins come
// only from the completed transaction (CoinStore). Confirm while a purchase
// is pending, or while the dialog does not show the opened pack at rest
// (before a pack is opened, or while the dialog moves), only sounds.
public class CoinPackScreen : SingleInstanceBehaviour<CoinPackScreen>
{
    public const int ConfirmSound = 4;
    public const int RewardTextNumber = 0;

    public Component anchor;
    public Component busyOverlay;
    public MenuActionBase[] packButtons;
    public MenuActionBase[] otherButtons;
    public MenuActionBase confirmButton;
    public int selectedPack;

    // The store starts with the screen at the latest, so unfinished
    // transactions come back before the player buys again.
    void Start()
    {
        if (!CoinStore.HasInstance)
            CoinStore.CreateInstance();
        if (PlayerProgress.Instance.TakeRewardFlag())
            ShowMessage(ShopCatalog.Instance.OfferB());
    }

    public void OpenPack(int index, Component opener)
    {
        if (index < 0 || index >= GameTables.CoinPacks.Length)
        {
            GameEnvironment.LogWarning("There is no coin pack " + index + ".");
            return;
        }
        selectedPack = index;
        anchor = opener;
        PurchaseDialog.Instance.Show(GameTables.CoinPacks[index], GetAnchor());
        Ready();
    }

    public void Confirm()
    {
        SoundBank.Instance.PlaySound(ConfirmSound);
        CoinStore store = CoinStore.Instance;
        if (anchor == null || store.IsBuying || !PurchaseDialog.Instance.ShowsAtRest(SelectedPack()))
            return;
        SetOverlay(true);
        store.Buy(SelectedPack());
    }

    CoinPackRecord SelectedPack()
    {
        return GameTables.CoinPacks[selectedPack];
    }

    // The store's answer to this screen's purchase: the granted pack, or
    // none when it failed or the player cancelled.
    public void PurchaseEnded(CoinPackRecord granted)
    {
        Ready();
        if (granted != null)
        {
            PurchaseDialog.Instance.Show(null, GetAnchor());
            GameEnvironment.Log(GameNames.PackGrantedLog + granted.amount);
        }
        anchor = null;
    }

    public void ShowMessage(ShopRecord record)
    {
        PurchaseDialog.Instance.Show(record, null);
        Ready();
    }

    // The video reward's text (there is one, number 0) and the no-video text.
    public void ShowRewardText(int number)
    {
        if (number != RewardTextNumber)
            GameEnvironment.LogWarning("The coin pack screen has no reward text " + number + "; it shows its first.");
        ShowMessage(Message(GameTables.SelectTextReward(true), GameTables.SelectTextReward(false)));
    }

    public void ShowNoVideoText()
    {
        ShowMessage(Message(GameTables.SelectTextNoVideo(true), GameTables.SelectTextNoVideo(false)));
    }

    // A message in the dialog: the option picks the first or the second text.
    static ShopRecord Message(string first, string second)
    {
        return new OfferRecord(first, second, "", "");
    }

    public Transform GetAnchor()
    {
        return anchor != null ? anchor.transform : null;
    }

    public void Ready()
    {
        SetOverlay(false);
        UndimAll(packButtons);
        UndimAll(otherButtons);
        if (confirmButton != null)
            confirmButton.Undim();
    }

    void SetOverlay(bool on)
    {
        if (busyOverlay != null)
            busyOverlay.gameObject.active = on;
    }

    static void UndimAll(MenuActionBase[] buttons)
    {
        if (buttons == null)
            return;
        foreach (MenuActionBase button in buttons)
        {
            if (button != null)
                button.Undim();
        }
    }
}
