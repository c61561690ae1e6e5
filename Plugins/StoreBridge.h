#pragma once
// The in-app store's bridge: three entries of our own, beside the 48 of
// the plug-ins and registered the same way, through which the game buys
// coin packs. Answers go to the script object "CoinStoreSingleton" through
// the native-to-script queue: "StorePurchased" with "<transaction id>
// <product>", "StoreFailed" with the product, "StoreCancelled" with the
// product. Finishing a transaction saves the player's preferences first, so
// the coins a transaction credited are on disk before the store forgets it;
// "_storeFinish" answers 1 when the store dropped it, 0 when it stays.
// Without a store the entries do nothing. Main thread.

#include <cstddef>

#include "Plugins/PluginEntryPoints.h"

class StoreService;

// The store the bridge speaks to; null turns it off. Not owned.
void SetStoreService(StoreService* service);

// "_storeBuy", "_storeFinish", "_storeRedeliver".
const size_t kStoreEntryPointCount = 3;
const PluginEntryPoint* GetStoreEntryPointTable();

// The object the answers go to.
const char* const kStoreAnswerObject = "CoinStoreSingleton";
