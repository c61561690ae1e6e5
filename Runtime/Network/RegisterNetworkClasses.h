#pragma once

// Binds the network manager and the network view (player and data tool).
void RegisterNetworkClasses();
