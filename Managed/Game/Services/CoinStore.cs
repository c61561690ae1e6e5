using System.Runtime.InteropServices;
using KestromEngine;

// The platform's in-app store from scripts: buys coin packs and credits
// them. Made at start-up and kept across loads, so an answer that comes
// after the player left the coin pack screen still credits, and so the
// store's unfinished transactions come back at every start.
//
// Coins come only from a completed transaction, once per identifier: the
// credit and the identifier's key go into the preferences together, and
// finishing the transaction saves the preferences before the store drops
// it. A transaction that comes back with its key kept was credited before
// the program stopped; it is finished without a second credit.
public class CoinStore : SingleInstanceBehaviour<CoinStore>
{
    const string Program = "__Internal";

    [DllImport(Program)] static extern void _storeBuy(string product);
    [DllImport(Program)] static extern int _storeFinish(string transactionId);
    [DllImport(Program)] static extern void _storeRedeliver();

    // The pack being bought; none between purchases.
    public CoinPackRecord pending;

    public override void Init()
    {
        DontDestroyOnLoad(gameObject);
        _storeRedeliver();
    }

    public bool IsBuying { get { return pending != null; } }

    public void Buy(CoinPackRecord pack)
    {
        pending = pack;
        _storeBuy(pack.Key());
    }

    // "<transaction id> <product>".
    public void StorePurchased(string answer)
    {
        int space = answer.IndexOf(' ');
        string id = space > 0 ? answer.Substring(0, space) : "";
        CoinPackRecord pack = space > 0 ? ShopCatalog.Instance.CoinPackOfProduct(answer.Substring(space + 1)) : null;
        if (pack == null)
        {
            GameEnvironment.LogError("The store answered a purchase the game does not sell: " + answer);
            return;
        }
        string creditedKey = GameNames.CreditedTransactionPrefix + id;
        if (PlayerPrefs.HasKey(creditedKey))
        {
            GameEnvironment.Log("Transaction " + id + " was credited before; it is finished without a credit.");
        }
        else
        {
            Credit(pack, id);
            PlayerPrefs.SetInt(creditedKey, 1);
        }
        // A transaction the store keeps comes back at the next start: its key
        // stays with the credit, so the coins are not given twice.
        if (_storeFinish(id) != 0)
            PlayerPrefs.DeleteKey(creditedKey);
        Ended(pack, true);
    }

    public void StoreFailed(string product)
    {
        NoticeManager.Instance.Show(GameNames.PurchaseFailedNotice);
        Ended(null, false);
    }

    public void StoreCancelled(string product)
    {
        Ended(null, false);
    }

    // The journal names the pack and the transaction, so that a play's
    // ledger can tell each transaction is credited once, at the pack's amount.
    static void Credit(CoinPackRecord pack, string transactionId)
    {
        PlayerProgress.Instance.AddCoins(pack.amount,
                                         PlayerProgress.CoinPack + " of " + pack.Key() + ", transaction " + transactionId);
    }

    // A redelivered transaction ends no purchase of this session.
    void Ended(CoinPackRecord granted, bool purchased)
    {
        if (purchased && (pending == null || pending != granted))
            return;
        pending = null;
        if (CoinPackScreen.HasInstance)
            CoinPackScreen.Instance.PurchaseEnded(granted);
    }
}
