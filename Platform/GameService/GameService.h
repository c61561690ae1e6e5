#pragma once
// The local stand-in for the platform's game service: a local player whose
// sign-in succeeds, fails or is cancelled as the settings say; the player's
// achievements and scores in a store file of the user data folder, replaced
// atomically (a damaged store is set aside and the service starts empty);
// achievement descriptions, leaderboard categories, other players, their
// scores and the player's friends from a fixture. Nothing goes to a network.
//
// Every operation answers through its completion on the service's one
// worker thread, never on the caller's. Per operation the settings choose a
// mode: success; failure (an error text); slow (the answer waits until the
// injected clock has passed the slow delay); malformed (the answer is broken
// in the way the settings name, as a hostile service could send it).
// Time scopes of scores are measured on the injected clock.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Service records. Absent values are absent, as the service may send them.
struct GameServiceAchievement
{
    std::optional<std::string> identifier;
    double percentComplete = 0.0;
    bool completed = false;
    bool hidden = false;
    std::optional<double> lastReportedDate; // seconds since 1970
};

struct GameServiceAchievementDescription
{
    std::optional<std::string> identifier;
    std::optional<std::string> title;
    std::optional<std::string> achievedDescription;
    std::optional<std::string> unachievedDescription;
    double maximumPoints = 0.0;
    bool hidden = false;
};

struct GameServiceScore
{
    std::optional<std::string> category;
    std::optional<std::string> playerId;
    std::optional<std::string> formattedValue;
    int64_t value = 0;
    double rank = 0.0; // from 1 in the page asked for
    std::optional<double> date;
};

struct GameServicePlayer
{
    std::optional<std::string> playerId;
    std::optional<std::string> alias;
    bool isFriend = false;
};

struct GameServiceCategory
{
    std::string identifier;
    std::string title;
};

enum class GameServiceOperation
{
    kAuthenticate,
    kLoadAchievements,
    kReportAchievement,
    kResetAchievements,
    kLoadAchievementDescriptions,
    kReportScore,
    kLoadScores,
    kLoadPlayers,
    kLoadFriends,
    kLoadCategories,
    kFindMatch,     // a search without the screen; malformed: neither match nor error
    kQueryActivity, // malformed: a negative count
    kAddPlayers,
    kSendData,      // failure: the match refuses the data
    kCount,
};

enum class GameServiceMode
{
    kSuccess,
    kFailure,
    kSlow,
    kMalformed,
};

enum class GameServiceSignIn
{
    kSucceeds,
    kFails,
    kCancelled,
};

// How a malformed answer is broken.
enum class GameServiceMalformation
{
    kBadUTF8,         // a text of the first record is not UTF-8
    kHugeText,        // a text of the first record (an alias, a title) is 1 MB long
    kTooManyRecords,  // 10,001 records
    kNonFiniteNumber, // a number of the first record is NaN
    kNoIdentifier,    // the first record has no identifier
};

// The outcome of the matchmaker's screen once its "done" is pressed.
enum class MatchmakerScreenOutcome
{
    kFindsMatch,
    kCancelled,
    kFails,
};

// Which step of setting up the audio session fails.
enum class AudioSessionFault
{
    kNone,
    kCategory,
    kSpeakerOverride,
    kActivation,
};

struct GameServiceFixture
{
    std::vector<GameServiceAchievementDescription> descriptions;
    std::vector<GameServiceCategory> categories;
    std::vector<GameServicePlayer> players; // everyone but the local player; isFriend marks friends
    std::vector<GameServiceScore> scores;   // of those players; ranks are computed
};

struct GameServiceSettings
{
    bool present = true;
    GameServiceSignIn signIn = GameServiceSignIn::kSucceeds;
    std::string playerId = "G:1000000001";
    std::string alias = "Local Player";
    bool underage = false;
    GameServiceMode modes[int(GameServiceOperation::kCount)] = {};
    GameServiceMalformation malformation = GameServiceMalformation::kBadUTF8;
    double slowDelay = 2.0; // seconds of the injected clock
    GameServiceFixture fixture;
    // Matchmaking.
    MatchmakerScreenOutcome matchmakerScreen = MatchmakerScreenOutcome::kFindsMatch;
    int activityCount = 12; // players looking for a match
    bool voiceChatAllowed = true;
    AudioSessionFault audioSessionFault = AudioSessionFault::kNone;

    GameServiceMode ModeOf(GameServiceOperation operation) const { return modes[int(operation)]; }
    void SetMode(GameServiceOperation operation, GameServiceMode mode) { modes[int(operation)] = mode; }
};

// "PlatformServices.json" in the user-defaults folder holds the settings of
// every service stand-in and bridge, each under its own member. The player
// reads and parses it once at launch; each service then takes its member.
const char* const kPlatformServicesFileName = "PlatformServices.json";
class JsonValue;
// The file's top-level object; false with a reason when the text is no JSON object.
bool ReadPlatformServicesObject(const std::string& text, JsonValue& outRoot, std::string& outReason);
// Reads the folder's file; a missing file, or a bad one (one logged line),
// gives an empty object and false.
bool LoadPlatformServices(const std::string& userDefaultsFolder, JsonValue& outRoot);

// The "gameService" member, read with the game-service JSON reader and
// checked. False with a reason on anything of the wrong kind or out of range.
bool ReadGameServiceSettings(const JsonValue& root, GameServiceSettings& outSettings, std::string& outReason);
bool ParseGameServiceSettings(const std::string& text, GameServiceSettings& outSettings,
                              std::string& outReason);
// The member's settings; a missing member gives the defaults, a bad one too
// with a logged line.
GameServiceSettings GameServiceSettingsOf(const JsonValue& root);

// Seconds since 1970; tests give their own.
class GameServiceClock
{
public:
    virtual ~GameServiceClock() = default;
    virtual double Now() = 0;
};
GameServiceClock& GetSystemGameServiceClock();

// The leaderboard page asked for. Time scopes are the service's: 0 today,
// 1 this week, 2 all time; the player scope 0 everyone, 1 friends.
struct GameServiceScoreQuery
{
    int playerScope = 0;
    int timeScope = 2;
    int rangeStart = 1;                 // from 1
    int rangeLength = 25;               // 1 to 100
    std::vector<std::string> playerIds; // when not empty: only these players
};

// An error's localized description; absent on success.
typedef std::optional<std::string> GameServiceError;

class GameServiceMatchmaker;
class GameServiceAudioSession;

class GameService
{
public:
    template <class T>
    using ListCompletion = std::function<void(const std::vector<T>* list, const GameServiceError& error)>;
    typedef std::function<void(const GameServiceError& error)> Completion;

    GameService(const GameServiceSettings& settings, const std::string& storePath, GameServiceClock& clock);
    // Runs what is due, drops the rest, stops the worker.
    ~GameService();
    GameService(const GameService&) = delete;
    GameService& operator=(const GameService&) = delete;

    bool IsPresent() const;

    // The local player. Sign-in changes reach the authentication observer,
    // on the worker, after the state changed.
    void SetAuthenticationObserver(std::function<void()> observer);
    bool IsAuthenticated() const;
    bool IsUnderage() const;
    // Absent until signed in.
    std::optional<std::string> GetPlayerId() const;
    std::optional<std::string> GetAlias() const;
    void Authenticate(Completion completion);

    void LoadAchievements(ListCompletion<GameServiceAchievement> completion);
    void ReportAchievement(const std::string& identifier, double percentComplete, Completion completion);
    void ResetAchievements(Completion completion);
    void LoadAchievementDescriptions(ListCompletion<GameServiceAchievementDescription> completion);
    void ReportScore(const std::string& category, int64_t value, Completion completion);
    // The default leaderboard (the fixture's first category).
    void LoadScores(const GameServiceScoreQuery& query, ListCompletion<GameServiceScore> completion);
    void LoadPlayers(const std::vector<std::string>& playerIds, ListCompletion<GameServicePlayer> completion);
    void LoadFriends(ListCompletion<std::string> completion);
    void LoadCategories(ListCompletion<GameServiceCategory> completion);

    // Matchmaking (Platform/GameService/GameServiceMatch.h).
    GameServiceMatchmaker& GetMatchmaker();
    GameServiceAudioSession& GetAudioSession();
    bool IsVoiceChatAllowed() const;
    // How the service's parts answer: on the worker, in the mode the
    // operation had when it was asked (a slow one waits for the clock).
    void Answer(GameServiceOperation operation, std::function<void(GameServiceMode mode)> answer);
    // A callback of the service's own (a match's, a chat's): on the worker, at once.
    void Post(std::function<void()> work);
    GameServiceSettings GetSettings() const;

    // Test control --------------------------------------------------------
    void SetMode(GameServiceOperation operation, GameServiceMode mode);
    void SetMalformation(GameServiceMalformation malformation);
    void ChangeSettings(const std::function<void(GameServiceSettings& settings)>& change);
    // The player signs out (as from the system's settings).
    void LogOut();
    // Wakes the worker after the injected clock moved.
    void ClockChanged();
    // Returns once every answer that is due has been given (not while held).
    void WaitUntilIdle();
    // A scripted play's service answers only between frames, so an answer
    // reaches the scripts in a frame fixed by the frames, not by the worker:
    // once held, the worker gives no answer until AnswerDue, which gives
    // every answer due (and those they ask for) and holds again.
    void HoldAnswers();
    void AnswerDue();
    // Called before the store file is replaced; false abandons that save.
    void SetBeforeStoreReplaceHook(std::function<bool()> hook);
    const std::string& GetStorePath() const;

private:
    struct State;
    std::unique_ptr<State> m_State;
    std::unique_ptr<GameServiceMatchmaker> m_Matchmaker;
    std::unique_ptr<GameServiceAudioSession> m_AudioSession;
};

// The process's service: installed by the player (or a test), absent
// (null) when the platform has none.
void SetGameService(GameService* service);
GameService* GetGameService();
