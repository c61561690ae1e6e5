/*
 * Plays a store whose purchases succeed, fail, are cancelled or arrive late as the settings say,
 * and keeps the unfinished ones in a JSON file. The constructor loads that file; Buy records a
 * charge there before the observer is told, and Finish removes it once the buyer's records are
 * saved. What is still on file after a restart can be sent again with Redeliver. Observer calls go
 * through Deliver on the main run loop; a reached abort point silences them and makes later Buy
 * and Finish calls return false.
 */
#include "Platform/Store/StoreService.h"

#include "Platform/App/RunLoop.h"
#include "Platform/UserDefaults/AtomicFile.h"
#include "Plugins/Json/JsonReader.h"
#include "Plugins/Json/JsonValue.h"
#include "Plugins/Json/JsonWriter.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{

// The index of a name is cast to StoreMode, so the order must match the enum's: "slow", at index
// 3, becomes StoreMode(3).
const char* const kModeNames[] = {"success", "failure", "cancel", "slow"};
const size_t kLongestProduct = 64;
const size_t kMostTransactions = 1000;
const double kLongestSlowDelay = 3600.0;
const char kFailureText[] = "The purchase could not be completed.";

// Accepts 1 to 64 ASCII letters, digits, dots, underscores and hyphens. Transaction ids read from
// the file must pass it too, as the decimal ids made by Buy do.
bool IsProductText(const std::string& text)
{
    if (text.empty() || text.size() > kLongestProduct)
        return false;
    for (char c : text)
    {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                             c == '.' || c == '_' || c == '-';
        if (!allowed)
            return false;
    }
    return true;
}

// A transaction record of the file; false when it is not one.
bool ReadTransaction(const JsonValue& record, StoreTransaction& outTransaction)
{
    const JsonValue* id = record.GetKind() == JsonValue::kObject ? record.Find("id") : nullptr;
    const JsonValue* product = record.GetKind() == JsonValue::kObject ? record.Find("product") : nullptr;
    if (id == nullptr || product == nullptr || id->GetKind() != JsonValue::kString ||
        product->GetKind() != JsonValue::kString || !IsProductText(id->GetString()) ||
        !IsProductText(product->GetString()))
        return false;
    outTransaction.id = id->GetString();
    outTransaction.product = product->GetString();
    return true;
}

} // namespace

// Sets outSettings only on success and outReason only on failure. A missing "store", "mode" or
// "slowDelay" is valid and keeps its default.
bool ReadStoreSettings(const JsonValue& root, StoreSettings& outSettings, std::string& outReason)
{
    StoreSettings settings;
    const JsonValue* store = root.GetKind() == JsonValue::kObject ? root.Find("store") : nullptr;
    if (store == nullptr)
    {
        outSettings = settings;
        return true;
    }
    if (store->GetKind() != JsonValue::kObject)
    {
        outReason = "\"store\" must be an object";
        return false;
    }
    if (const JsonValue* mode = store->Find("mode"))
    {
        bool known = false;
        for (size_t i = 0; mode->GetKind() == JsonValue::kString && i < sizeof(kModeNames) / sizeof(kModeNames[0]);
             ++i)
        {
            if (mode->GetString() == kModeNames[i])
            {
                settings.mode = StoreMode(i);
                known = true;
            }
        }
        if (!known)
        {
            outReason = "\"mode\" must be \"success\", \"failure\", \"cancel\" or \"slow\"";
            return false;
        }
    }
    if (const JsonValue* delay = store->Find("slowDelay"))
    {
        double seconds = delay->GetKind() == JsonValue::kInteger ? double(delay->GetInteger())
                         : delay->GetKind() == JsonValue::kReal  ? delay->GetReal()
                                                                 : -1.0;
        // Written as a negated range so that NaN, which fails both comparisons, is refused too; a
        // value that is no number arrives here as -1.
        if (!(seconds >= 0.0 && seconds <= kLongestSlowDelay))
        {
            outReason = FormatString("\"slowDelay\" must be a number from 0 to %g", kLongestSlowDelay);
            return false;
        }
        settings.slowDelay = seconds;
    }
    outSettings = settings;
    return true;
}

StoreSettings StoreSettingsOf(const JsonValue& root)
{
    StoreSettings settings;
    std::string reason;
    if (!ReadStoreSettings(root, settings, reason))
    {
        WarningString(FormatString("PlatformServices.json \"store\" is not valid (%s); the store keeps its defaults.",
                                   reason.c_str()));
        settings = StoreSettings();
    }
    return settings;
}

StoreService::StoreService(const StoreSettings& settings, const std::string& transactionsPath)
    : m_Settings(settings), m_Path(transactionsPath)
{
    if (!Load())
    {
        // Load may have added records before it met a bad one, say two good ones ahead of a broken
        // third, so the list is emptied. The rename keeps the next Save from overwriting what the
        // file held.
        m_Unfinished.clear();
        m_NextNumber = 1;
        std::string aside = m_Path + ".corrupt";
        if (std::rename(m_Path.c_str(), aside.c_str()) != 0)
            ErrorString(FormatString("Store: %s cannot be set aside (%s).", m_Path.c_str(), strerror(errno)));
    }
}

StoreService::~StoreService()
{
    *m_Alive = false;
}

// The file: {"next": number, "unfinished": [{"id": text, "product": text}, ...]}.
bool StoreService::Load()
{
    std::string text;
    if (!ReadWholeFile(m_Path, text))
    {
        // No file yet is a normal first start: the list stays empty and m_NextNumber keeps its
        // initial value.
        if (errno == ENOENT || errno == ENOTDIR)
            return true;
        ErrorString(FormatString("Store: %s cannot be read (%s).", m_Path.c_str(), strerror(errno)));
        return false;
    }
    JsonValue root;
    JsonError error;
    const JsonValue* next = nullptr;
    const JsonValue* unfinished = nullptr;
    if (ObjectWithJSON(text, root, &error) == JsonReadResult::kValue && root.GetKind() == JsonValue::kObject)
    {
        next = root.Find("next");
        unfinished = root.Find("unfinished");
    }
    if (next == nullptr || next->GetKind() != JsonValue::kInteger || next->GetInteger() < 1 ||
        unfinished == nullptr || unfinished->GetKind() != JsonValue::kArray ||
        unfinished->GetElements().size() > kMostTransactions)
    {
        ErrorString(FormatString("Store: %s is not the store's file; it is set aside.", m_Path.c_str()));
        return false;
    }
    for (const JsonValue& record : unfinished->GetElements())
    {
        StoreTransaction transaction;
        if (!ReadTransaction(record, transaction))
        {
            ErrorString(FormatString("Store: %s holds a bad transaction; it is set aside.", m_Path.c_str()));
            return false;
        }
        m_Unfinished.push_back(transaction);
    }
    // The counter comes from the file, not from the highest id in the list, so the numbers of
    // finished transactions are not given out again.
    m_NextNumber = next->GetInteger();
    return true;
}

// Writes the whole list and the counter anew on each call. Callers change memory first and must
// undo that change when this returns false, so that memory and file agree.
bool StoreService::Save()
{
    JsonValue records = JsonValue::Array();
    for (const StoreTransaction& transaction : m_Unfinished)
    {
        JsonValue record = JsonValue::Object();
        record.AppendMember("id", JsonValue::String(transaction.id));
        record.AppendMember("product", JsonValue::String(transaction.product));
        records.Append(std::move(record));
    }
    JsonValue root = JsonValue::Object();
    root.AppendMember("next", JsonValue::Integer(m_NextNumber));
    root.AppendMember("unfinished", std::move(records));
    std::string text;
    std::string error;
    if (!AppendObjectAsJSON(root, text) || !WriteFileAtomically(m_Path, text + "\n", nullptr, error))
    {
        ErrorString(FormatString("Store: the transactions cannot be saved (%s).", error.c_str()));
        return false;
    }
    return true;
}

// Once one point has matched, this returns true at every later point as well, because m_Aborted
// stays set.
bool StoreService::AbortsAt(StoreAbortPoint point)
{
    if (m_AbortPoint == point)
        m_Aborted = true;
    return m_Aborted;
}

void StoreService::Deliver(bool slow, std::function<void()> work)
{
    std::weak_ptr<bool> alive = m_Alive;
    auto guarded = [this, alive, work = std::move(work)]
    {
        // m_Aborted is read when the work is due, so an abort also drops callbacks queued before
        // it. The alive test must come first, since this may no longer exist.
        if (!alive.expired() && !m_Aborted)
            work();
    };
    if (slow)
        GetMainRunLoop().ScheduleTimer(m_Settings.slowDelay, std::move(guarded));
    else
        GetMainRunLoop().Perform(std::move(guarded));
}

// Returns true once the purchase is accepted, even if it will be reported as failed or cancelled.
// False means no charge was kept and no callback follows.
bool StoreService::Buy(const std::string& product)
{
    if (m_Aborted)
        return false;
    if (!IsProductText(product))
    {
        ErrorString("Store: a purchase of a product that is no product name was refused.");
        return false;
    }
    const StoreMode mode = m_Settings.mode;
    if (mode == StoreMode::kFailure || mode == StoreMode::kCancel)
    {
        Deliver(false,
                [this, product, mode]
                {
                    if (m_Observer == nullptr)
                        return;
                    if (mode == StoreMode::kFailure)
                        m_Observer->TransactionFailed(product, kFailureText);
                    else
                        m_Observer->TransactionCancelled(product);
                });
        return true;
    }
    StoreTransaction transaction;
    transaction.id = FormatString("%lld", m_NextNumber);
    transaction.product = product;
    // With m_NextNumber at 7, the transaction gets id "7" and the file is saved with "next" 8. If
    // the save fails, both changes are undone and the next purchase tries 7 again.
    m_Unfinished.push_back(transaction);
    m_NextNumber += 1;
    if (!Save())
    {
        m_Unfinished.pop_back();
        m_NextNumber -= 1;
        return false;
    }
    PrintfConsole("Store: charged transaction %s for %s.\n", transaction.id.c_str(), product.c_str());
    if (AbortsAt(StoreAbortPoint::kAfterCharge))
        return true;
    Deliver(mode == StoreMode::kSlow,
            [this, transaction]
            {
                // The observer is looked up when the callback runs. Without one the transaction is
                // not lost: it stays unfinished for Redeliver.
                if (m_Observer != nullptr)
                    m_Observer->TransactionPurchased(transaction);
            });
    return true;
}

// Returns true only when the transaction is gone from the file. saveRecords runs before the
// removal: a stop between the two leaves the transaction on file, so it can be delivered again and
// the buyer's records may meet an id they already hold. The reverse order could lose a paid
// purchase.
bool StoreService::Finish(const std::string& id, const std::function<bool()>& saveRecords)
{
    if (m_Aborted)
        return false;
    auto found = m_Unfinished.begin();
    while (found != m_Unfinished.end() && found->id != id)
        ++found;
    if (found == m_Unfinished.end())
    {
        WarningString(FormatString("Store: transaction %s is not unfinished; nothing to finish.", id.c_str()));
        return false;
    }
    if (AbortsAt(StoreAbortPoint::kBeforeSave))
        return false;
    if (saveRecords && !saveRecords())
    {
        ErrorString(FormatString("Store: the buyer's records were not saved; transaction %s stays.", id.c_str()));
        return false;
    }
    if (AbortsAt(StoreAbortPoint::kAfterSave))
        return false;
    StoreTransaction finished = *found;
    m_Unfinished.erase(found);
    if (!Save())
    {
        // Put back at the end rather than in its old place, so a failed save can change the order
        // of redelivery.
        m_Unfinished.push_back(finished);
        return false;
    }
    return true;
}

// Skips the slow delay even in slow mode. Each closure holds its own copy, so the list may change
// before it runs. Nothing is marked as sent: a second call queues every unfinished transaction
// again.
void StoreService::Redeliver()
{
    for (const StoreTransaction& transaction : m_Unfinished)
    {
        Deliver(false,
                [this, transaction]
                {
                    if (m_Observer != nullptr)
                        m_Observer->TransactionPurchased(transaction);
                });
    }
}
