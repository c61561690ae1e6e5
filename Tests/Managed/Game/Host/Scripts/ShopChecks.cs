using System.Collections.Generic;
using KestromEngine;
using Object = KestromEngine.Object;

namespace GameTests
{
    // The shop and the coin pack screen as the player meets them, on the
    // host's fresh preferences. Tests step frames between the phases of a
    // case (the dialog slides for 0.3 s of game time) and read the balance,
    // the ownership and the marks here.
    public static class ShopChecks
    {
        static ShopUpgradeButton s_Upgrade;
        static ShopItemButtonA s_ItemA;
        static readonly List<string> s_Warnings = new List<string>();

        static PlayerProgress Progress { get { return PlayerProgress.Instance; } }
        static ShopCatalog Catalog { get { return ShopCatalog.Instance; } }

        static void ListenForWarnings()
        {
            s_Warnings.Clear();
            GameEnvironment.LogWarning = message => s_Warnings.Add(message.ToString());
        }

        // The single instances of the shop and the store go with the test.
        public static void Forget()
        {
            Take<PurchaseFlow>();
            Take<PurchaseDialog>();
            Take<SelectionState>();
            Take<CoinPackScreen>();
            Take<CoinStore>();
            Take<NoticeManager>();
            s_Upgrade = null;
            s_ItemA = null;
            s_Cards.Clear();
        }

        static void Take<T>() where T : SingleInstanceBehaviour<T>
        {
            if (SingleInstanceBehaviour<T>.HasInstance)
                Object.DestroyImmediate(SingleInstanceBehaviour<T>.Instance.gameObject);
        }

        // The two marks as prefabs of the scene, the flow holding them.
        static void MakeMarks()
        {
            PurchaseFlow flow = PurchaseFlow.Instance;
            flow.ownedMarkPrefab = Check.Make("OwnedMark").transform;
            flow.priceMarkPrefab = Check.Make("PriceMark").transform;
        }

        static Material s_ButtonMaterial;

        // The material buttons are drawn with: dimming tints it.
        public static void UseButtonMaterial(Material material)
        {
            s_ButtonMaterial = material;
        }

        static T MakeButton<T>(string name) where T : Component
        {
            GameObject made = Check.Make(name);
            Check.Add<MeshFilter>(made);
            MeshRenderer shown = Check.Add<MeshRenderer>(made);
            shown.sharedMaterial = s_ButtonMaterial;
            // Dimming tints the button's own copy, which goes with the test.
            Check.Track(shown.material);
            return Check.Add<T>(made);
        }

        static string MarkOf(ShopButtonBase button)
        {
            return button.mark == null ? "none" : button.mark.name.Replace("(Clone)", "");
        }

        public static string ANewPlayerOwnsTheStartingRecords()
        {
            Check check = new Check();
            ShopCatalog catalog = Catalog;
            check.True(catalog.FindItemA(0).IsOwned() && catalog.FindItemB(0).IsOwned(), "A0 and B0 owned");
            check.True(catalog.FindItemC(0).IsOwned() && catalog.FindItemC(1).IsOwned(), "C0 and C1 owned");
            check.True(!catalog.FindItemA(1).IsOwned() && !catalog.FindItemC(2).IsOwned(), "A1 and C2 not owned");
            for (int group = 0; group < 5; ++group)
                check.Equal(1, catalog.CurrentLevel(group), "level of group " + group);
            check.Equal(null, catalog.FindItemA(99), "a missing index");
            check.Equal("pack.3", catalog.CoinPack(3).Key(), "the chest's product");
            return check.Failures();
        }

        // Group 1 at level 3, the balance given; its button offers level 3.
        public static void OfferTheKickAtLevel3(int coins)
        {
            MakeMarks();
            Catalog.FindUpgrade(1, 2).SetOwned();
            Catalog.FindUpgrade(1, 3).SetOwned();
            Progress.SetCoins(coins);
            s_Upgrade = MakeButton<ShopUpgradeButton>("Kick");
            s_Upgrade.group = 1;
            s_Upgrade.Refresh();
            s_Upgrade.OnPress();
        }

        public static void Buy()
        {
            PurchaseFlow.Instance.BuyOffered();
        }

        public static string UpgradeState()
        {
            return "coins " + Progress.GetCoins() + ", level " + Catalog.CurrentLevel(1) + ", offered level " +
                   ((UpgradeLevelRecord)PurchaseFlow.Instance.offered).level + ", mark " + MarkOf(s_Upgrade);
        }

        public static string RefreshedUpgradeMark()
        {
            s_Upgrade.Refresh();
            return MarkOf(s_Upgrade);
        }

        // The item A 1 button at that balance: its mark after a refresh.
        public static string ItemMarkAtBalance(int coins)
        {
            if (s_ItemA == null)
            {
                MakeMarks();
                s_ItemA = MakeButton<ShopItemButtonA>("World 1");
                s_ItemA.itemIndex = 1;
            }
            Progress.SetCoins(coins);
            s_ItemA.RemoveMark();
            s_ItemA.Refresh();
            return MarkOf(s_ItemA);
        }

        public static string Offered()
        {
            PurchaseFlow flow = PurchaseFlow.Instance;
            ShopRecord shown = PurchaseDialog.Instance.Shown;
            return (flow.offered == null ? "none" : flow.offered.Key()) + " shown " +
                   (shown == null ? "none" : shown.Key());
        }

        public static string Coins()
        {
            return Progress.GetCoins().ToString();
        }

        public static void SetCoins(int coins)
        {
            Progress.SetCoins(coins);
        }

        // The shop's cards by name, each made on first use.
        static readonly Dictionary<string, ShopButtonBase> s_Cards = new Dictionary<string, ShopButtonBase>();

        // The press of item A's card: its offer.
        public static void PressCardA(int index)
        {
            PressCard<ShopItemButtonA>("World " + index, card => card.itemIndex = index);
        }

        // The press of an upgrade group's card.
        public static void PressUpgradeCard(int group)
        {
            PressCard<ShopUpgradeButton>("Upgrade " + group, card => card.group = group);
        }

        static void PressCard<T>(string name, System.Action<T> setUp) where T : ShopButtonBase
        {
            ShopButtonBase card;
            if (!s_Cards.TryGetValue(name, out card) || card == null)
            {
                MakeMarks();
                T made = MakeButton<T>(name);
                setUp(made);
                card = made;
                s_Cards[name] = card;
            }
            card.OnPress();
        }

        public static void OwnUpgradeLevel(int groupAndLevel)
        {
            Catalog.FindUpgrade(groupAndLevel / 10, groupAndLevel % 10).SetOwned();
        }

        // The balance and what is owned beyond a new player's records: the
        // worlds by index, the upgrade levels as group.level.
        public static string Holdings()
        {
            List<string> owned = new List<string>();
            for (int index = 1; index < GameTables.ItemsA.Length; ++index)
            {
                if (Catalog.FindItemA(index).IsOwned())
                    owned.Add("world " + index);
            }
            foreach (UpgradeLevelRecord level in GameTables.Upgrades)
            {
                if (level.level > 1 && level.IsOwned())
                    owned.Add(level.group + "." + level.level);
            }
            return "coins " + Progress.GetCoins() + (owned.Count > 0 ? ", " + string.Join(", ", owned.ToArray()) : "");
        }

        public static string OwningAllOfAReportsItsAchievement()
        {
            Check check = new Check();
            string id = AchievementManager.AchievementIds[2];
            PurchaseFlow flow = PurchaseFlow.Instance;
            flow.BuyOffered();
            check.Equal(false, PlayerPrefs.HasKey(id), "kept before");
            foreach (CatalogItemRecord item in GameTables.ItemsA)
                item.SetOwned();
            flow.BuyOffered();
            check.Equal(100.0f, PlayerPrefs.GetFloat(id, 0.0f), "kept for the service");
            return check.Failures();
        }

        // A cursor over three slots; its start selects the saved value.
        public static string ACursorStartsOnTheSavedSlot(int saved)
        {
            Check check = new Check();
            ListenForWarnings();
            Progress.SetSavedLevel(saved);
            GameObject owner = Check.Make("Worlds");
            owner.active = false;
            SelectionCursorA cursor = Check.Add<SelectionCursorA>(owner);
            cursor.slots = new Component[3];
            for (int i = 0; i < 3; ++i)
                cursor.slots[i] = Check.Make("Slot " + i).transform;
            cursor.cursor = Check.Make("Cursor").transform;
            owner.active = true;
            s_Cursor = cursor;
            return check.Failures();
        }

        static SelectionCursorA s_Cursor;

        public static string Cursor()
        {
            return "selected " + s_Cursor.selected + ", saved " + Progress.GetSavedLevel() + ", warnings " +
                   s_Warnings.Count;
        }

        public static void SelectWorld(int i)
        {
            s_Cursor.Select(i);
        }

        // The coin pack screen with its overlay and a pack button.
        public static void OpenThePackScreen()
        {
            GameObject screen = Check.Make("Coins");
            screen.active = false;
            CoinPackScreen packs = Check.Add<CoinPackScreen>(screen);
            GameObject overlay = Check.Make("Overlay");
            overlay.active = false;
            packs.busyOverlay = overlay.transform;
            screen.active = true;
        }

        public static void OpenPack(int index)
        {
            CoinPackScreen.Instance.OpenPack(index, Check.Make("Pack " + index).transform);
        }

        public static void Confirm()
        {
            CoinPackScreen.Instance.Confirm();
        }

        // A level load takes the screen and its dialog.
        public static void LeaveThePackScreen()
        {
            Take<CoinPackScreen>();
            Take<PurchaseDialog>();
        }

        // What the screen shows: the balance, the overlay, the dialog's record and the notice.
        public static string PackScreen()
        {
            string overlay = CoinPackScreen.HasInstance && CoinPackScreen.Instance.busyOverlay != null
                                 ? (CoinPackScreen.Instance.busyOverlay.gameObject.active ? "on" : "off")
                                 : "gone";
            ShopRecord shown = PurchaseDialog.HasInstance ? PurchaseDialog.Instance.Shown : null;
            string notice = NoticeManager.HasInstance ? NoticeManager.Instance.shownText : "";
            return "coins " + Progress.GetCoins() + ", overlay " + overlay + ", dialog " +
                   (shown == null ? "none" : shown.Key()) + ", notice \"" + notice + "\"";
        }

        // The scene's notice: its frame with its text under it.
        public static void MakeTheNotice()
        {
            GameObject frame = Check.Make(GameNames.NoticeObject);
            Check.MakeChild(GameNames.NoticeTextChild, frame);
        }

        public static void ShowANotice()
        {
            NoticeManager.Instance.Show(GameNames.PurchaseFailedNotice);
        }

        // Whether the notice's frame and its text are active.
        public static string NoticeParts()
        {
            Transform frame = NoticeManager.Instance.notice;
            Transform text = frame.Find(GameNames.NoticeTextChild);
            return "frame " + (frame.gameObject.active ? "on" : "off") + ", text " +
                   (text.gameObject.active ? "on" : "off");
        }

        public static void SetRewardFlag()
        {
            Progress.SetRewardFlag();
        }

        // A new session: the store starts (and asks for what is unfinished).
        public static void StartTheStore()
        {
            if (!CoinStore.HasInstance)
                CoinStore.CreateInstance();
        }

        public static void SetCoinsNearTheMaximum()
        {
            Progress.SetCoins(int.MaxValue - 100);
        }

        public static string ItemA1()
        {
            return "coins " + Progress.GetCoins() + ", owned " + Catalog.FindItemA(1).IsOwned();
        }
    }
}
