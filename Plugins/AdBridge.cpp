/*
 * Passes each entry point's request for an offer screen, in the orientation opposite to its name,
 * to the current ad service, if one is set.
 */
#include "Plugins/AdBridge.h"

#include "Platform/Ads/AdService.h"

namespace
{

AdService* s_Service = nullptr;

void Show(AdOrientation orientation)
{
    if (s_Service != nullptr)
        s_Service->ShowOfferScreen(orientation);
}

} // namespace

void SetAdService(AdService* service)
{
    s_Service = service;
}

void FaadLaunchLandscape()
{
    Show(AdOrientation::kPortrait);
}

void FaadLaunchPortrait()
{
    Show(AdOrientation::kLandscape);
}
