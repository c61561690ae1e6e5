#pragma once
// The ad network's bridge (FaadAPI): the offer screens of the two entry
// points. Main thread.

class AdService;

// The client the bridge speaks to; null turns it off. Not owned.
void SetAdService(AdService* service);

// What Launch_Faad_Protrait and Launch_Faad_Landscape run: each shows the
// orientation its entry's name says, through the method of the other name.
void FaadLaunchLandscape(); // the portrait offer screen
void FaadLaunchPortrait();  // the landscape offer screen
