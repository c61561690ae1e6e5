#pragma once
// The social network's bridge (FacebookAPI): login, logout, posting to the
// player's stream and the check whether the player likes the maker's page,
// whose answer goes to the script object "FacebookSingleton" as
// "QuillmoorLikeCallback" with "TRUE" or "FALSE". Scripts poll the login
// flags. The app identifier and key are credentials: never logged, never
// written. Main thread.

#include <string>

class SocialService;

// The client the bridge speaks to; null turns it off. Not owned.
void SetSocialService(SocialService* service);

// Makes a new current social object and starts its login. Empty texts take
// the configured credentials; with none the client stays off (one line).
void FacebookLogin(const std::string& appId, const std::string& apiKey);
void FacebookLogout();
void FacebookLike();
void FacebookPublish(const std::string& message, const std::string& description, const std::string& actionText,
                     const std::string& gameURL, const std::string& gameImageURL, const std::string& gameName);
// The current object's flags; 0 when there is none.
int FacebookDidLogin();
int FacebookCanceledLogin();

// Drops the current object and the credentials (shutdown, tests).
void ResetFacebook();
