#pragma once
// The native bridge to the platform's game service: sign-in of the local
// player, achievements and their descriptions, scores, leaderboards and
// their categories, players and friends, and the service's own screens.
// It never hands service data back directly: every answer is a script
// message to the script object "GameCenterManager", sent through the
// native-to-script queue from whichever thread the service answered on.
// Lists travel as the game-service JSON; the service's answers are treated
// as hostile (texts valid UTF-8 of up to 1 KiB, lists of up to 10,000
// records, numbers finite, ranks from 1): a faulty answer gives the
// operation's failure message only, nothing partial.
//
// A script that asks in a tight loop (reports, loads) gets the request's
// failure message ("Too many requests are waiting for the game service.")
// once 256 requests wait for their answers: what waits for the service is
// bounded.
//
// Threads: operations are asked on the main thread; each score and
// achievement report runs on a thread of its own (joined at shutdown); the
// service's completions run on its worker, and only queue messages. The
// achievements map is guarded by a mutex. Screens are shown and dismissed
// on the main thread, and the player is paused while one is up.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class GameService;
class ModalScreen;

// What the player gives the bridge; empty hooks do nothing.
struct GameCenterHooks
{
    // The player's pause (true) and resume (false). Main thread.
    std::function<void(bool pause)> pausePlayer;
    // Runs work on the main thread's run loop after delay seconds.
    std::function<void(double delay, std::function<void()> work)> scheduleTimer;
    // The multiplayer manager's creation after a sign-in, so invitations
    // are handled from then on. On the service's worker.
    std::function<void()> multiplayerDidAuthenticate;
    // Opens an address in the platform's browser (the rating page).
    std::function<bool(const std::string& url)> openURL;
    // The operating system's version text ("4.3").
    std::string systemVersion = "4.3";
};
void SetGameCenterHooks(const GameCenterHooks& hooks);
// A copy of the installed hooks (the other bridges pause the player through them).
GameCenterHooks GetGameCenterHooks();

class GameCenterManager : public std::enable_shared_from_this<GameCenterManager>
{
public:
    // The one instance, made on first use; null while the service is
    // unavailable (and the next call tries again).
    static GameCenterManager* SharedManager();
    // The service exists and the system version is at least "4.1", compared
    // number by number.
    static bool IsGameCenterAvailable();
    // Shutdown: joins the report threads and drops the instance.
    static void DestroySharedManager();
    // The one instance's reports under way have reached the service (a
    // scripted play's frame boundary); nothing without an instance.
    static void JoinSharedReportThreads();

    ~GameCenterManager();

    void AuthenticateLocalPlayer();
    bool IsPlayerAuthenticated() const;
    bool IsUnderage() const;
    // Absent when the service gives none.
    bool GetPlayerId(std::string& outPlayerId) const;
    bool GetPlayerAlias(std::string& outAlias) const;

    void LoadAchievements();
    void GetAchievements();
    void ReportAchievement(const std::string& identifier, float percentComplete);
    void ResetAchievements();
    void RetrieveAchievementMetadata();
    void ShowAchievements();

    void ReportScore(int64_t score, const std::string& category);
    void RetrieveScores(bool friendsOnly, int timeScope, int rangeStart, int rangeLength);
    void RetrieveScoresForPlayerId(const std::string& playerId);
    void LoadLeaderboardCategoryTitles();
    // category null: the service's default leaderboard.
    void ShowLeaderboard(int timeScope, const std::string* category);
    void RetrieveFriends();
    void LoadPlayerData(const std::vector<std::string>& playerIds);

    // The screens: the player is paused while one is up; presenting over a
    // screen replaces it at once.
    void ShowViewControllerModallyInWrapper(std::shared_ptr<ModalScreen> screen);
    void DismissWrappedController();
    void RemoveAndReleaseViewControllerWrapper();
    bool HasWrapper() const;

    // The service's sign-in notification.
    void AuthenticationChanged();

    // Waits for the report threads started so far (shutdown, tests).
    void JoinReportThreads();
    // For tests: the identifiers in the achievements map.
    std::vector<std::string> GetCachedAchievementIdentifiers() const;

private:
    explicit GameCenterManager(GameService& service);
    std::shared_ptr<ModalScreen> MakeServiceScreen(const std::string& title);
    struct Private;
    std::unique_ptr<Private> m_Private;
};

// The failure text of an answer that broke the rules above.
const char* const kGameCenterMalformedAnswer = "The game service sent a malformed answer.";
// Whether a text of the service's may go into an answer (UTF-8, at most 1 KiB).
bool IsGoodServiceText(const std::string& text);
// Runs work on the main thread's run loop (the hooks' timer when set).
void PerformOnMainThread(std::function<void()> work);
