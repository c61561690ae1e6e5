#pragma once
// The local stand-in for the platform's in-app store. A purchase of a
// product is charged at once: it joins the unfinished transactions, kept in
// a file of the user data folder that is replaced atomically, so a
// transaction survives a crash at any later point. The answer comes as the
// mode says: success at the next run of the main run loop, success once the
// run loop's clock has passed the slow delay, a failure with an error text
// (nothing charged), or a cancel by the player (nothing charged).
//
// An unfinished transaction stays until the buyer finishes it, and Redeliver
// answers each again, as the platform does at start-up: the buyer credits a
// transaction once per identifier, saves its records, then finishes it.
// Finish runs the buyer's save first, so the records that hold the credit
// are on disk before the transaction is dropped.
//
// Main thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

class JsonValue;

enum class StoreMode
{
    kSuccess,
    kFailure,
    kCancel,
    kSlow, // success after the slow delay
};

struct StoreSettings
{
    StoreMode mode = StoreMode::kSuccess;
    double slowDelay = 2.0; // seconds of the main run loop's clock
};

// The "store" member of "PlatformServices.json":
// {"mode": "success" | "failure" | "cancel" | "slow", "slowDelay": seconds}.
// False with a reason on anything of the wrong kind or out of range.
bool ReadStoreSettings(const JsonValue& root, StoreSettings& outSettings, std::string& outReason);
// The member's settings; a missing member gives the defaults, a bad one too
// with a logged line.
StoreSettings StoreSettingsOf(const JsonValue& root);

struct StoreTransaction
{
    std::string id;
    std::string product;
};

// The store's answers, on the main run loop.
class StoreObserver
{
public:
    virtual ~StoreObserver() = default;
    virtual void TransactionPurchased(const StoreTransaction& transaction) = 0;
    virtual void TransactionFailed(const std::string& product, const std::string& error) = 0;
    virtual void TransactionCancelled(const std::string& product) = 0;
};

// Where a test stops the stand-in as a process killed there would stop:
// once a purchase is charged, before its answer; in Finish before the
// buyer's save; in Finish between that save and dropping the transaction.
// From then on the stand-in does nothing and answers nothing.
enum class StoreAbortPoint
{
    kNone,
    kAfterCharge,
    kBeforeSave,
    kAfterSave,
};

class StoreService
{
public:
    // Reads the unfinished transactions of the file; a file that cannot be
    // read as the store's is set aside (logged) and the store starts empty.
    StoreService(const StoreSettings& settings, const std::string& transactionsPath);
    ~StoreService();
    StoreService(const StoreService&) = delete;
    StoreService& operator=(const StoreService&) = delete;

    // Not owned; null drops the answers.
    void SetObserver(StoreObserver* observer) { m_Observer = observer; }

    // A product is 1 to 64 letters, digits, '.', '_' or '-'; false (logged)
    // refuses any other text and charges nothing. False too when the
    // charge cannot be recorded.
    bool Buy(const std::string& product);
    // saveRecords saves the buyer's records; false from it keeps the
    // transaction, and so does an identifier that is not unfinished.
    bool Finish(const std::string& id, const std::function<bool()>& saveRecords);
    // Answers every unfinished transaction again, in the order bought.
    void Redeliver();

    const std::vector<StoreTransaction>& GetUnfinished() const { return m_Unfinished; }
    const std::string& GetFilePath() const { return m_Path; }

    // Test control.
    void SetMode(StoreMode mode) { m_Settings.mode = mode; }
    void SetAbortPoint(StoreAbortPoint point) { m_AbortPoint = point; }
    bool HasAborted() const { return m_Aborted; }

private:
    bool Load();
    bool Save();
    bool AbortsAt(StoreAbortPoint point);
    // Runs work on the main run loop, after the slow delay when asked,
    // unless the service is gone or aborted by then.
    void Deliver(bool slow, std::function<void()> work);

    StoreSettings m_Settings;
    std::string m_Path;
    std::vector<StoreTransaction> m_Unfinished;
    long long m_NextNumber = 1;
    StoreObserver* m_Observer = nullptr;
    StoreAbortPoint m_AbortPoint = StoreAbortPoint::kNone;
    bool m_Aborted = false;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};

// The file name of the unfinished transactions, beside the preferences.
const char* const kStoreTransactionsFileName = "StoreTransactions.json";
