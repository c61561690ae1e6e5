/*
 * Connects the game's scripts to the store in both directions. Three entries, listed by name in a
 * table, pass buy, finish and redeliver requests to the current store service, and an observer
 * sends the store's answers back as script messages. Without a service the requests do nothing,
 * and finish answers 0.
 */
#include "Plugins/StoreBridge.h"

#include "Platform/Store/StoreService.h"
#include "Platform/UserDefaults/UserDefaultsStore.h"
#include "Runtime/Scripting/ScriptMessageQueue.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>
#include <string>

namespace
{

const size_t kLongestEntryText = 64;

// Hands the store's answers to the game's store object.
class StoreAnswers : public StoreObserver
{
public:
    void TransactionPurchased(const StoreTransaction& transaction) override
    {
        // The identifier comes first, then one space, then the product: "1001 gems" for
        // transaction 1001. The script needs the identifier to call _storeFinish later.
        std::string text = transaction.id + " " + transaction.product;
        KestromSendMessage(kStoreAnswerObject, "StorePurchased", text.c_str());
    }
    void TransactionFailed(const std::string& product, const std::string& error) override
    {
        LogString(FormatString("Store: the purchase of %s failed: %s", product.c_str(), error.c_str()));
        KestromSendMessage(kStoreAnswerObject, "StoreFailed", product.c_str());
    }
    void TransactionCancelled(const std::string& product) override
    {
        KestromSendMessage(kStoreAnswerObject, "StoreCancelled", product.c_str());
    }
};

StoreService* s_Service = nullptr;
StoreAnswers s_Answers;

// An entry's text: null or longer than any product or identifier is refused.
bool ReadStoreText(const char* entry, const char* text, std::string& outText)
{
    // Reads at most 65 bytes, so a text of 64 passes and a longer one is refused.
    size_t length = text != nullptr ? strnlen(text, kLongestEntryText + 1) : 0;
    if (text == nullptr || length > kLongestEntryText)
    {
        ErrorString(FormatString("%s: a missing or overlong text was refused.", entry));
        return false;
    }
    outText.assign(text, length);
    return true;
}

void StoreBuyEntry(const char* product)
{
    std::string productText;
    if (s_Service != nullptr && ReadStoreText("_storeBuy", product, productText))
        s_Service->Buy(productText);
}

// 1 when the store dropped the transaction; 0 when it stays unfinished and
// comes back at the next start.
int StoreFinishEntry(const char* transactionId)
{
    std::string id;
    if (s_Service == nullptr || !ReadStoreText("_storeFinish", transactionId, id))
        return 0;
    // Finish is given the means to save the user defaults, and the result of that save goes back
    // to it.
    return s_Service->Finish(id, [] { return GetStandardUserDefaults().Save(); }) ? 1 : 0;
}

void StoreRedeliverEntry()
{
    if (s_Service != nullptr)
        s_Service->Redeliver();
}

template <class Function> void* Address(Function function)
{
    return reinterpret_cast<void*>(function);
}

const PluginEntryPoint kStoreTable[] = {
    {"_storeBuy", Address(&StoreBuyEntry)},
    {"_storeFinish", Address(&StoreFinishEntry)},
    {"_storeRedeliver", Address(&StoreRedeliverEntry)},
};
static_assert(sizeof(kStoreTable) / sizeof(kStoreTable[0]) == kStoreEntryPointCount, "the store has 3 entries");

} // namespace

void SetStoreService(StoreService* service)
{
    // The old service is released from the observer first, so it must still be alive when it is
    // replaced or set to null.
    if (s_Service != nullptr)
        s_Service->SetObserver(nullptr);
    s_Service = service;
    if (s_Service != nullptr)
        s_Service->SetObserver(&s_Answers);
}

const PluginEntryPoint* GetStoreEntryPointTable()
{
    return kStoreTable;
}
