/*
 * Carries the scripts' requests to the game service and sends the answers back as messages to one
 * script object. A load or report first takes a token that limits how many wait at once; its
 * completion then checks the records with an AnswerBuilder and sends JSON or a failure message.
 * Achievements pass through a cache under a mutex, which loads, reports, resets and a logout
 * change. Reports run on their own threads, which must be joined before the manager goes.
 * Completions that need the manager hold it weakly and do without it once it is destroyed.
 */
#include "Plugins/GameCenterManager.h"

#include "Platform/App/ModalScreen.h"
#include "Platform/App/RunLoop.h"
#include "Platform/GameService/GameService.h"
#include "Plugins/Json/JsonWriter.h"
#include "Runtime/Scripting/ScriptMessageQueue.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <atomic>
#include <cmath>
#include <list>
#include <map>
#include <mutex>
#include <thread>

namespace
{

const char kReceiver[] = "GameCenterManager";
const char kMinimumSystemVersion[] = "4.1";
// Counted in bytes, not characters: a text of 1024 bytes passes, one of 1025 spoils its answer.
const size_t kMaximumAnswerText = 1024;
// A list of 10000 records passes; one of 10001 is refused before its records are walked.
const size_t kMaximumAnswerRecords = 10000;
// Whole numbers of an answer stay where a double holds them exactly.
const double kLargestWholeNumber = 9007199254740992.0;
// The wrapper's view goes this long after its screen was dismissed, once
// the dismissal's animation is over.
const double kWrapperReleaseDelay = 0.5;

std::mutex s_HooksMutex;
GameCenterHooks s_Hooks;

// Guards the pointer only, not the manager's state. JoinSharedReportThreads and
// DestroySharedManager take the pointer under this lock and do the joining after letting it go, so
// other callers need not wait for the report threads.
std::mutex s_SharedMutex;
std::shared_ptr<GameCenterManager> s_Shared;

// Returns a copy, so a hook is called with the lock already released. A hook that itself reads or
// sets the hooks would otherwise lock a mutex its thread holds, and std::mutex does not allow
// that.
GameCenterHooks Hooks()
{
    std::lock_guard<std::mutex> lock(s_HooksMutex);
    return s_Hooks;
}

void Send(const char* method, const std::string& text)
{
    KestromSendMessage(kReceiver, method, text.c_str());
}

// Builds the JSON of one answer from the service's records, checking every
// value on the way; one fault spoils the whole answer.
class AnswerBuilder
{
public:
    bool IsGood() const { return m_Good; }

    // A missing text is no fault and becomes a JSON null. A bad text is still put into the value,
    // but the cleared flag keeps SendAnswer from sending it.
    JsonValue Text(const std::optional<std::string>& text)
    {
        if (!text)
            return JsonValue();
        if (!IsGoodText(*text))
            m_Good = false;
        return JsonValue::String(*text);
    }

    // A value that must be there.
    JsonValue RequiredText(const std::optional<std::string>& text)
    {
        if (!text)
            m_Good = false;
        return Text(text);
    }

    // A missing date is written as second 0 and is no fault; an infinite or NaN one is also
    // written as 0, but spoils the answer.
    JsonValue Date(const std::optional<double>& seconds)
    {
        if (seconds && !std::isfinite(*seconds))
            m_Good = false;
        return JsonValue::Date(seconds && std::isfinite(*seconds) ? *seconds : 0.0);
    }

    // A number truncated toward zero, which must lie within [minimum, maximum].
    JsonValue WholeNumber(double value, double minimum, double maximum)
    {
        // The comparison is written in the positive and then negated so that NaN, which fails
        // every comparison, is refused too. The range test comes before the cast because
        // converting a double that int64_t cannot hold is undefined. Within 0 to 100, 99.9 becomes
        // 99, while 100.5 is refused and not cut to 100.
        if (!(value >= minimum && value <= maximum))
        {
            m_Good = false;
            return JsonValue::Integer(0);
        }
        return JsonValue::Integer(int64_t(value));
    }

    void CheckCount(size_t count)
    {
        if (count > kMaximumAnswerRecords)
            m_Good = false;
    }

    static bool IsGoodText(const std::string& text)
    {
        return text.size() <= kMaximumAnswerText && IsValidUTF8(text);
    }

private:
    // Once cleared it stays cleared: no method sets it back, so a builder serves one answer, and
    // the loops that use it can stop at the first fault.
    bool m_Good = true;
};

// The failure message with the service's error text, checked like any answer.
void SendFailure(const char* method, const std::string& errorText)
{
    // An error text that is too long or not valid UTF-8 is replaced as a whole, not shortened, so
    // the script still hears of the failure.
    Send(method, AnswerBuilder::IsGoodText(errorText) ? errorText : std::string(kGameCenterMalformedAnswer));
}

// Sends a built answer, or the failure message when it broke the rules.
void SendAnswer(const char* method, const char* failureMethod, const AnswerBuilder& builder,
                const JsonValue& answer)
{
    JsonError error;
    // The JSON is only written for a good answer. Writing can fail as well, and both cases end in
    // the same failure message, so the script gets exactly one of the two messages from here.
    std::string text = builder.IsGood() ? StringWithObjectAsJSON(answer, &error) : std::string();
    if (!builder.IsGood() || error.kind != JsonErrorKind::kNone)
    {
        Send(failureMethod, kGameCenterMalformedAnswer);
        return;
    }
    Send(method, text);
}

// Also used only for its checks: LoadAchievements throws the entries away and looks at the
// builder. The percentage loses its fraction here, while the cached record keeps it.
JsonValue AchievementEntry(AnswerBuilder& builder, const GameServiceAchievement& achievement)
{
    JsonValue entry = JsonValue::Object();
    entry.AppendMember("identifier", builder.RequiredText(achievement.identifier));
    entry.AppendMember("completed", JsonValue::Boolean(achievement.completed));
    entry.AppendMember("hidden", JsonValue::Boolean(achievement.hidden));
    entry.AppendMember("lastReportedDate", builder.Date(achievement.lastReportedDate));
    entry.AppendMember("percentComplete", builder.WholeNumber(achievement.percentComplete, 0.0, 100.0));
    return entry;
}

JsonValue ScoreEntry(AnswerBuilder& builder, const GameServiceScore& score)
{
    JsonValue entry = JsonValue::Object();
    // Unlike the other optional texts, a missing category is written as an empty string and not as
    // null.
    entry.AppendMember("category", builder.Text(score.category.value_or(std::string())));
    entry.AppendMember("date", builder.Date(score.date));
    entry.AppendMember("formattedValue", builder.Text(score.formattedValue));
    entry.AppendMember("playerId", builder.RequiredText(score.playerId));
    // Ranks count from 1, so a record with rank 0 spoils the whole answer.
    entry.AppendMember("rank", builder.WholeNumber(score.rank, 1.0, kLargestWholeNumber));
    entry.AppendMember("value", JsonValue::Integer(score.value));
    return entry;
}

} // namespace

void SetGameCenterHooks(const GameCenterHooks& hooks)
{
    std::lock_guard<std::mutex> lock(s_HooksMutex);
    s_Hooks = hooks;
}

GameCenterHooks GetGameCenterHooks()
{
    return Hooks();
}

bool IsGoodServiceText(const std::string& text)
{
    return AnswerBuilder::IsGoodText(text);
}

// Requests (reports and loads) waiting for the service's answer at once: a
// script that asks in a tight loop is answered with the request's failure
// message past them, instead of queueing threads and work without end.
const int kMaxRequestsWaiting = 256;
const char kTooManyRequests[] = "Too many requests are waiting for the game service.";

// The hook's timer takes the place of the run loop when one is installed. Either way the work is
// handed over as a task with no delay, and ownership of it moves along.
void PerformOnMainThread(std::function<void()> work)
{
    GameCenterHooks hooks = Hooks();
    if (hooks.scheduleTimer)
        hooks.scheduleTimer(0.0, std::move(work));
    else
        GetMainRunLoop().Perform(std::move(work));
}

struct GameCenterManager::Private
{
    explicit Private(GameService& service) : service(service) {}

    // A request holds its token until its answer is sent; null (and the
    // failure sent) when kMaxRequestsWaiting requests wait already.
    std::shared_ptr<void> TakeToken(const char* failureMethod)
    {
        // The token's deleter keeps its own reference to the counter, so a completion that is
        // dropped after the manager is gone still has a counter to lower.
        std::shared_ptr<std::atomic<int>> waiting = requestsWaiting;
        // Adding and testing in one atomic step keeps two threads from both taking the last place.
        // fetch_add returns the count before the addition: the 256th request sees 255 and passes,
        // the 257th sees 256, takes its addition back and is refused.
        if (waiting->fetch_add(1) >= kMaxRequestsWaiting)
        {
            waiting->fetch_sub(1);
            SendFailure(failureMethod, kTooManyRequests);
            return nullptr;
        }
        // The pointer is the counter's address only so that the token tests as true; the deleter
        // does not free it but lowers the count. Copies of the token share that one deleter, so
        // the count falls once, when the last closure holding a copy is gone, even if the
        // completion was never called.
        return std::shared_ptr<void>(waiting.get(), [waiting](void*) { waiting->fetch_sub(1); });
    }

    struct ReportThread
    {
        std::thread thread;
        // Set by the thread as its last step, since std::thread itself cannot tell whether its
        // function has returned.
        std::shared_ptr<std::atomic<bool>> finished;
    };

    GameService& service;
    mutable std::mutex achievementsMutex;
    // Keyed by the achievement's identifier and guarded by achievementsMutex, as completions and
    // callers both reach it.
    std::map<std::string, GameServiceAchievement> achievements;
    std::mutex threadsMutex;
    std::list<ReportThread> reportThreads;
    // Shared with the tokens, which may outlive the manager.
    std::shared_ptr<std::atomic<int>> requestsWaiting = std::make_shared<std::atomic<int>>(0);
    std::unique_ptr<ModalWrapper> wrapper; // main thread
    // Lets a delayed release tell whether the wrapper it was meant for is still the current one;
    // see DismissWrappedController.
    unsigned wrapperGeneration = 0;        // one more for every wrapper made

    // Each report runs on a new thread; finished ones are joined as new
    // ones start, the rest at shutdown.
    void StartReportThread(std::function<void()> work)
    {
        std::lock_guard<std::mutex> lock(threadsMutex);
        for (std::list<ReportThread>::iterator it = reportThreads.begin(); it != reportThreads.end();)
        {
            // Only threads that have set their flag are joined here, so a new report waits at most
            // for the tail end of an old thread, not for its call to the service.
            if (!it->finished->load())
            {
                ++it;
                continue;
            }
            it->thread.join();
            it = reportThreads.erase(it);
        }
        // The flag is shared between the thread and its list entry, because the thread is already
        // running before the entry exists.
        std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>>(false);
        std::thread thread(
            [work, finished]
            {
                work();
                finished->store(true);
            });
        reportThreads.push_back({std::move(thread), finished});
    }

    void JoinReportThreads()
    {
        std::list<ReportThread> threads;
        {
            std::lock_guard<std::mutex> lock(threadsMutex);
            // The list is emptied under the lock and joined outside it, so a report that starts
            // meanwhile is not held up. Such a report lands in the emptied list, and this call
            // does not wait for it.
            threads.swap(reportThreads);
        }
        for (ReportThread& report : threads)
            report.thread.join();
    }
};

GameCenterManager::GameCenterManager(GameService& service) : m_Private(new Private(service))
{
}

GameCenterManager::~GameCenterManager()
{
    // The threads use the service by reference, and destroying a std::thread that was not joined
    // ends the program, so the join has to come before m_Private is destroyed.
    m_Private->JoinReportThreads();
}

// Needs a service that is present and a system version of at least 4.1; the version comes from the
// hooks, so they must be set before the first call that counts.
bool GameCenterManager::IsGameCenterAvailable()
{
    GameService* service = GetGameService();
    return service != nullptr && service->IsPresent() &&
           CompareVersionNumbers(Hooks().systemVersion, kMinimumSystemVersion) >= 0;
}

// Makes the manager on the first call that finds the service available. While it is unavailable
// the answer is null and nothing is remembered, so a later call tries again. The caller gets a
// plain pointer that holds no reference: it is good until DestroySharedManager.
GameCenterManager* GameCenterManager::SharedManager()
{
    std::lock_guard<std::mutex> lock(s_SharedMutex);
    if (s_Shared)
        return s_Shared.get();
    if (!IsGameCenterAvailable())
        return nullptr;
    GameService& service = *GetGameService();
    s_Shared.reset(new GameCenterManager(service));
    // The observer stays with the service, so a strong pointer in it would keep the manager alive
    // after DestroySharedManager let go.
    std::weak_ptr<GameCenterManager> manager = s_Shared;
    service.SetAuthenticationObserver(
        [manager]
        {
            if (std::shared_ptr<GameCenterManager> living = manager.lock())
                living->AuthenticationChanged();
        });
    return s_Shared.get();
}

void GameCenterManager::JoinSharedReportThreads()
{
    // This copy keeps the manager alive during the join even if DestroySharedManager runs at the
    // same time.
    std::shared_ptr<GameCenterManager> manager;
    {
        std::lock_guard<std::mutex> lock(s_SharedMutex);
        manager = s_Shared;
    }
    if (manager)
        manager->JoinReportThreads();
}

void GameCenterManager::DestroySharedManager()
{
    std::shared_ptr<GameCenterManager> manager;
    {
        std::lock_guard<std::mutex> lock(s_SharedMutex);
        // Swapping empties s_Shared under the lock but leaves the release to the end of the
        // function, after the lock is gone, so the destructor's join does not block SharedManager.
        manager.swap(s_Shared);
    }
    if (manager)
        manager->m_Private->service.SetAuthenticationObserver(nullptr);
    // The last owner joins the report threads; a completion that holds the
    // manager at this moment releases it when it ends.
}

// The local player ----------------------------------------------------------

void GameCenterManager::AuthenticateLocalPlayer()
{
    // Success sends nothing from here: the messages for a login come from AuthenticationChanged,
    // which the service's observer calls.
    m_Private->service.Authenticate(
        [](const GameServiceError& error)
        {
            if (error)
                SendFailure("playerAuthenticationFailed", *error);
        });
}

bool GameCenterManager::IsPlayerAuthenticated() const
{
    return m_Private->service.IsAuthenticated();
}

bool GameCenterManager::IsUnderage() const
{
    return m_Private->service.IsUnderage();
}

// A missing identifier and one that breaks the text rules both give false, and outPlayerId is then
// left as it was. GetPlayerAlias works the same way.
bool GameCenterManager::GetPlayerId(std::string& outPlayerId) const
{
    std::optional<std::string> playerId = m_Private->service.GetPlayerId();
    if (!playerId || !AnswerBuilder::IsGoodText(*playerId))
        return false;
    outPlayerId = *playerId;
    return true;
}

bool GameCenterManager::GetPlayerAlias(std::string& outAlias) const
{
    std::optional<std::string> alias = m_Private->service.GetAlias();
    if (!alias || !AnswerBuilder::IsGoodText(*alias))
        return false;
    outAlias = *alias;
    return true;
}

void GameCenterManager::AuthenticationChanged()
{
    if (!m_Private->service.IsAuthenticated())
    {
        {
            // The cached progress belongs to the player who left; without the clearing it would
            // mix with the next player's achievements, since loading adds to the map and does not
            // replace it.
            std::lock_guard<std::mutex> lock(m_Private->achievementsMutex);
            m_Private->achievements.clear();
        }
        Send("playerDidLogOut", "");
        return;
    }
    std::string alias;
    // GetPlayerAlias does not tell a missing alias from a bad one, so the service is asked again.
    // A bad alias fails the login message; a missing one goes on, and "playerDidAuthenticate"
    // carries an empty text.
    if (!GetPlayerAlias(alias) && m_Private->service.GetAlias())
    {
        Send("playerAuthenticationFailed", kGameCenterMalformedAnswer);
        return;
    }
    Send("playerDidAuthenticate", alias);
    // Sent after "playerDidAuthenticate", so the script hears of the login before any message this
    // load causes.
    LoadAchievements();
    GameCenterHooks hooks = Hooks();
    if (hooks.multiplayerDidAuthenticate)
        hooks.multiplayerDidAuthenticate();
}

// Achievements ----------------------------------------------------------------

void GameCenterManager::LoadAchievements()
{
    std::shared_ptr<void> token = m_Private->TakeToken("loadAchievementsDidFail");
    if (!token)
        return;
    std::weak_ptr<GameCenterManager> manager = weak_from_this();
    m_Private->service.LoadAchievements(
        [manager, token](const std::vector<GameServiceAchievement>* list, const GameServiceError& error)
        {
            // An error does not end the completion: the service may give a list along with it, and
            // then the script gets the failure message and afterwards the answer for the records
            // that came.
            if (error)
                SendFailure("loadAchievementsDidFail", *error);
            std::shared_ptr<GameCenterManager> living = manager.lock();
            if (list == nullptr || !living)
                return;
            AnswerBuilder builder;
            builder.CheckCount(list->size());
            // The first pass only checks and drops the entries it builds. The cache is touched
            // after every record has passed, so a faulty list changes nothing in it.
            for (size_t i = 0; builder.IsGood() && i < list->size(); ++i)
                AchievementEntry(builder, (*list)[i]);
            if (!builder.IsGood())
            {
                Send("loadAchievementsDidFail", kGameCenterMalformedAnswer);
                return;
            }
            {
                std::lock_guard<std::mutex> lock(living->m_Private->achievementsMutex);
                // Records are merged by identifier, and achievements the list does not name stay.
                // Reading the optional identifier without a test relies on RequiredText having
                // refused a missing one above.
                for (const GameServiceAchievement& achievement : *list)
                    living->m_Private->achievements[*achievement.identifier] = achievement;
            }
            // Called after the lock's block has ended, because GetAchievements takes the same
            // mutex, which cannot be locked twice by one thread.
            living->GetAchievements();
        });
}

void GameCenterManager::GetAchievements()
{
    // Answers from the cache alone, without asking the service or taking a token, in the order of
    // the identifiers. The records are checked again because ReportAchievement stores its values
    // without a check.
    AnswerBuilder builder;
    JsonValue answer = JsonValue::Array();
    {
        std::lock_guard<std::mutex> lock(m_Private->achievementsMutex);
        for (const auto& entry : m_Private->achievements)
            answer.Append(AchievementEntry(builder, entry.second));
    }
    SendAnswer("achievementsDidLoad", "loadAchievementsDidFail", builder, answer);
}

void GameCenterManager::ReportAchievement(const std::string& identifier, float percentComplete)
{
    {
        std::lock_guard<std::mutex> lock(m_Private->achievementsMutex);
        // The cache is updated before the service is asked, and even when the token is then
        // refused. A new identifier gets a fresh record; a known one keeps its other fields, such
        // as its date.
        GameServiceAchievement& achievement = m_Private->achievements[identifier];
        achievement.identifier = identifier;
        achievement.percentComplete = double(percentComplete);
    }
    std::shared_ptr<void> token = m_Private->TakeToken("reportAchievementDidFail");
    if (!token)
        return;
    GameService& service = m_Private->service;
    double percent = double(percentComplete);
    // The closure copies what it needs and takes the service by reference, not the manager, so a
    // running report does not keep the manager alive. The token goes on into the completion and so
    // counts until the service drops that.
    m_Private->StartReportThread(
        [&service, identifier, percent, token]
        {
            service.ReportAchievement(identifier, percent,
                                      [token](const GameServiceError& error)
                                      {
                                          if (error)
                                              SendFailure("reportAchievementDidFail", *error);
                                          else
                                              Send("reportAchievementDidFinish", "");
                                      });
        });
}

void GameCenterManager::ResetAchievements()
{
    std::shared_ptr<void> token = m_Private->TakeToken("resetAchievementsDidFail");
    if (!token)
        return;
    std::weak_ptr<GameCenterManager> manager = weak_from_this();
    m_Private->service.ResetAchievements(
        [manager, token](const GameServiceError& error)
        {
            if (error)
            {
                SendFailure("resetAchievementsDidFail", *error);
                return;
            }
            // The cache is only cleared once the service has confirmed the reset, so a failed one
            // leaves it whole. The finish message goes out even when the manager is gone, since
            // the reset itself has happened.
            if (std::shared_ptr<GameCenterManager> living = manager.lock())
            {
                std::lock_guard<std::mutex> lock(living->m_Private->achievementsMutex);
                living->m_Private->achievements.clear();
            }
            Send("resetAchievementsDidFinish", "");
        });
}

void GameCenterManager::RetrieveAchievementMetadata()
{
    std::shared_ptr<void> token = m_Private->TakeToken("retrieveAchievementsMetaDataDidFail");
    if (!token)
        return;
    m_Private->service.LoadAchievementDescriptions(
        [token](const std::vector<GameServiceAchievementDescription>* list, const GameServiceError& error)
        {
            if (error)
                SendFailure("retrieveAchievementsMetaDataDidFail", *error);
            // As in LoadAchievements, an error with a list sends both messages, and an error alone
            // ends here.
            if (list == nullptr)
                return;
            AnswerBuilder builder;
            builder.CheckCount(list->size());
            JsonValue answer = JsonValue::Array();
            for (size_t i = 0; builder.IsGood() && i < list->size(); ++i)
            {
                const GameServiceAchievementDescription& description = (*list)[i];
                JsonValue entry = JsonValue::Object();
                entry.AppendMember("achievedDescription", builder.Text(description.achievedDescription));
                entry.AppendMember("identifier", builder.RequiredText(description.identifier));
                entry.AppendMember("hidden", JsonValue::Boolean(description.hidden));
                entry.AppendMember("maximumPoints",
                                   builder.WholeNumber(description.maximumPoints, 0.0, 2147483647.0));
                entry.AppendMember("title", builder.Text(description.title));
                entry.AppendMember("unachievedDescription", builder.Text(description.unachievedDescription));
                answer.Append(std::move(entry));
            }
            SendAnswer("achievementMetadataDidLoad", "retrieveAchievementsMetaDataDidFail", builder, answer);
        });
}

void GameCenterManager::JoinReportThreads()
{
    m_Private->JoinReportThreads();
}

// Returns copies taken under the lock, so the caller's list does not follow later changes to the
// cache.
std::vector<std::string> GameCenterManager::GetCachedAchievementIdentifiers() const
{
    std::lock_guard<std::mutex> lock(m_Private->achievementsMutex);
    std::vector<std::string> identifiers;
    for (const auto& entry : m_Private->achievements)
        identifiers.push_back(entry.first);
    return identifiers;
}

// Scores and leaderboards -------------------------------------------------------

void GameCenterManager::ReportScore(int64_t score, const std::string& category)
{
    std::shared_ptr<void> token = m_Private->TakeToken("reportScoreDidFail");
    if (!token)
        return;
    GameService& service = m_Private->service;
    // Takes the same path as ReportAchievement, but scores are not cached, so a refused or failed
    // report leaves no trace here.
    m_Private->StartReportThread(
        [&service, score, category, token]
        {
            service.ReportScore(category, score,
                                [token](const GameServiceError& error)
                                {
                                    if (error)
                                        SendFailure("reportScoreDidFail", *error);
                                    else
                                        Send("reportScoreDidFinish", "");
                                });
        });
}

// Works in two steps: the scores are loaded and checked first, then their players are looked up to
// fill in alias and friendship. One answer with everything is sent at the end.
void GameCenterManager::RetrieveScores(bool friendsOnly, int timeScope, int rangeStart, int rangeLength)
{
    std::shared_ptr<void> token = m_Private->TakeToken("retrieveScoresDidFail");
    if (!token)
        return;
    GameServiceScoreQuery query;
    query.playerScope = friendsOnly ? 1 : 0;
    query.timeScope = timeScope;
    query.rangeStart = rangeStart;
    query.rangeLength = rangeLength;
    GameService& service = m_Private->service;
    service.LoadScores(
        query,
        [&service, token](const std::vector<GameServiceScore>* list, const GameServiceError& error)
        {
            if (error)
                SendFailure("retrieveScoresDidFail", *error);
            if (list == nullptr)
                return;
            AnswerBuilder builder;
            builder.CheckCount(list->size());
            // Shared because the lookup's completion outlives this one; copying that closure then
            // copies a pointer and not the whole array.
            std::shared_ptr<JsonValue> entries = std::make_shared<JsonValue>(JsonValue::Array());
            std::vector<std::string> playerIds;
            for (size_t i = 0; builder.IsGood() && i < list->size(); ++i)
            {
                JsonValue entry = ScoreEntry(builder, (*list)[i]);
                // Filled by the player lookup; a failed lookup leaves them so.
                entry.AppendMember("alias", JsonValue());
                entry.AppendMember("isFriend", JsonValue::Boolean(false));
                entries->Append(std::move(entry));
                // A missing identifier never reaches the lookup: ScoreEntry has already marked the
                // builder bad, and the empty text only keeps this line from reading an empty
                // optional.
                playerIds.push_back((*list)[i].playerId.value_or(std::string()));
            }
            if (!builder.IsGood())
            {
                Send("retrieveScoresDidFail", kGameCenterMalformedAnswer);
                return;
            }
            service.LoadPlayers(
                playerIds,
                [entries](const std::vector<GameServicePlayer>* players, const GameServiceError& lookupError)
                {
                    // A failed lookup does not lose the scores: after the failure message they are
                    // still sent, with a null alias and isFriend false wherever no player was
                    // found.
                    if (lookupError)
                        SendFailure("retrieveScoresDidFail", *lookupError);
                    // A second builder for the players' records; the scores themselves have passed
                    // the first one.
                    AnswerBuilder lookup;
                    JsonValue answer = JsonValue::Array();
                    std::vector<JsonValue> filled = entries->GetElements();
                    if (players != nullptr)
                    {
                        lookup.CheckCount(players->size());
                        for (size_t p = 0; lookup.IsGood() && p < players->size(); ++p)
                        {
                            const GameServicePlayer& player = (*players)[p];
                            JsonValue alias = lookup.Text(player.alias);
                            JsonValue playerId = lookup.RequiredText(player.playerId);
                            for (JsonValue& entry : filled)
                            {
                                // Each player record fills the first matching entry whose alias is
                                // still null. With scores of A, B and A and players A, B and A,
                                // the second record for A passes over the first entry, which has
                                // its alias by then, and fills the third.
                                if (*entry.Find("playerId") == playerId && entry.Find("alias")->IsNull())
                                {
                                    entry.Set("alias", alias);
                                    entry.Set("isFriend", JsonValue::Boolean(player.isFriend));
                                    break;
                                }
                            }
                        }
                    }
                    for (JsonValue& entry : filled)
                        answer.Append(std::move(entry));
                    SendAnswer("retrieveScoresDidLoad", "retrieveScoresDidFail", lookup, answer);
                });
        });
}

void GameCenterManager::RetrieveScoresForPlayerId(const std::string& playerId)
{
    // An empty identifier is dropped without a message, before a token is taken.
    if (playerId.empty())
        return;
    std::shared_ptr<void> token = m_Private->TakeToken("retrieveScoresForPlayerIdDidFail");
    if (!token)
        return;
    GameServiceScoreQuery query;
    query.playerIds.push_back(playerId);
    std::weak_ptr<GameCenterManager> manager = weak_from_this();
    m_Private->service.LoadScores(
        query,
        [manager, token](const std::vector<GameServiceScore>* list, const GameServiceError& error)
        {
            if (error)
                SendFailure("retrieveScoresForPlayerIdDidFail", *error);
            // The manager is needed for the local player's alias, so once it is gone no answer is
            // sent, only the error, if there was one.
            std::shared_ptr<GameCenterManager> living = manager.lock();
            if (list == nullptr || !living)
                return;
            std::string localAlias;
            bool hasAlias = living->GetPlayerAlias(localAlias);
            AnswerBuilder builder;
            builder.CheckCount(list->size());
            JsonValue answer = JsonValue::Array();
            for (size_t i = 0; builder.IsGood() && i < list->size(); ++i)
            {
                JsonValue entry = ScoreEntry(builder, (*list)[i]);
                entry.Set("playerAlias", hasAlias ? JsonValue::String(localAlias) : JsonValue());
                entry.Set("isFriend", JsonValue::Boolean(true));
                answer.Append(std::move(entry));
            }
            SendAnswer("retrieveScoresForPlayerIdDidLoad", "retrieveScoresForPlayerIdDidFail", builder,
                       answer);
        });
}

void GameCenterManager::LoadLeaderboardCategoryTitles()
{
    std::shared_ptr<void> token = m_Private->TakeToken("loadCategoryTitlesDidFail");
    if (!token)
        return;
    m_Private->service.LoadCategories(
        [token](const std::vector<GameServiceCategory>* list, const GameServiceError& error)
        {
            if (error)
            {
                // Unlike the score and achievement loads, an error ends this one at once, even if
                // a list came with it.
                SendFailure("loadCategoryTitlesDidFail", *error);
                return;
            }
            if (list == nullptr)
                return;
            AnswerBuilder builder;
            builder.CheckCount(list->size());
            // The answer is one object with the titles as its keys and the identifiers as values,
            // not an array of records.
            JsonValue answer = JsonValue::Object();
            for (size_t i = 0; builder.IsGood() && i < list->size(); ++i)
            {
                JsonValue title = builder.Text((*list)[i].title);
                if (builder.IsGood())
                    answer.Set(title.GetString(), builder.Text((*list)[i].identifier));
            }
            SendAnswer("categoriesDidLoad", "loadCategoryTitlesDidFail", builder, answer);
        });
}

// Players -------------------------------------------------------------------------

void GameCenterManager::RetrieveFriends()
{
    // Without a logged-in player nothing is asked and no message is sent, so a script must not
    // wait for one in that case.
    if (!IsPlayerAuthenticated())
        return;
    std::shared_ptr<void> token = m_Private->TakeToken("loadPlayerDataDidFail");
    if (!token)
        return;
    std::weak_ptr<GameCenterManager> manager = weak_from_this();
    m_Private->service.LoadFriends(
        [manager, token](const std::vector<std::string>* friends, const GameServiceError& error)
        {
            if (error)
            {
                SendFailure("loadPlayerDataDidFail", *error);
                return;
            }
            if (friends == nullptr)
                return;
            // An empty list is answered right here and spares the service a lookup of no players.
            if (friends->empty())
            {
                Send("loadPlayerDataDidLoad", "[]");
                return;
            }
            AnswerBuilder builder;
            builder.CheckCount(friends->size());
            // Only the checks matter here: the identifiers go on to the service as they came, and
            // the values built are dropped.
            for (size_t i = 0; builder.IsGood() && i < friends->size(); ++i)
                builder.Text((*friends)[i]);
            if (!builder.IsGood())
            {
                Send("loadPlayerDataDidFail", kGameCenterMalformedAnswer);
                return;
            }
            // The second step takes a token of its own while this completion still holds the
            // first, so with one place left it is refused and "loadPlayerDataDidFail" goes out.
            if (std::shared_ptr<GameCenterManager> living = manager.lock())
                living->LoadPlayerData(*friends);
        });
}

// Turns identifiers into player records. It shares its message names with RetrieveFriends, so the
// script cannot tell from the name which step failed.
void GameCenterManager::LoadPlayerData(const std::vector<std::string>& playerIds)
{
    std::shared_ptr<void> token = m_Private->TakeToken("loadPlayerDataDidFail");
    if (!token)
        return;
    m_Private->service.LoadPlayers(
        playerIds,
        [token](const std::vector<GameServicePlayer>* players, const GameServiceError& error)
        {
            if (error)
                SendFailure("loadPlayerDataDidFail", *error);
            if (players == nullptr)
                return;
            AnswerBuilder builder;
            builder.CheckCount(players->size());
            JsonValue answer = JsonValue::Array();
            for (size_t i = 0; builder.IsGood() && i < players->size(); ++i)
            {
                JsonValue entry = JsonValue::Object();
                entry.AppendMember("alias", builder.Text((*players)[i].alias));
                entry.AppendMember("isFriend", JsonValue::Boolean((*players)[i].isFriend));
                entry.AppendMember("playerId", builder.RequiredText((*players)[i].playerId));
                answer.Append(std::move(entry));
            }
            SendAnswer("loadPlayerDataDidLoad", "loadPlayerDataDidFail", builder, answer);
        });
}

// Screens -------------------------------------------------------------------------

namespace
{

// The player is paused while a service screen is up; presenting over a
// screen replaces it at once.
void ShowInWrapper(std::unique_ptr<ModalWrapper>& wrapper, unsigned& generation,
                   std::shared_ptr<ModalScreen> screen)
{
    GameCenterHooks hooks = Hooks();
    if (hooks.pausePlayer)
        hooks.pausePlayer(true);
    if (wrapper)
    {
        // The old screen goes without animation, as its wrapper is destroyed two lines later and
        // could not carry one through.
        wrapper->DismissModal(false);
        wrapper->RemoveViewFromSuperview();
        wrapper.reset();
    }
    wrapper.reset(new ModalWrapper());
    // Raised for each new wrapper, so a release timer still running for an earlier one finds
    // another number and does nothing.
    ++generation;
    // The wrapper's view has to be in the window before it can present the screen over it.
    wrapper->AddViewToKeyWindow();
    // A new view controller's view has the screen's frame.
    wrapper->SetViewFrame(GetMainScreenBounds());
    wrapper->PresentModally(std::move(screen), true);
}

} // namespace

// A service screen whose "done" takes it down; this object is its delegate.
std::shared_ptr<ModalScreen> GameCenterManager::MakeServiceScreen(const std::string& title)
{
    // The manager owns the wrapper that is handed the screen, so a strong pointer in the screen's
    // callback could keep both alive in a circle.
    std::weak_ptr<GameCenterManager> manager = weak_from_this();
    return std::make_shared<ModalScreen>(title,
                                         [manager]
                                         {
                                             if (std::shared_ptr<GameCenterManager> living = manager.lock())
                                                 living->DismissWrappedController();
                                         });
}

void GameCenterManager::ShowViewControllerModallyInWrapper(std::shared_ptr<ModalScreen> screen)
{
    ShowInWrapper(m_Private->wrapper, m_Private->wrapperGeneration, std::move(screen));
}

void GameCenterManager::ShowAchievements()
{
    ShowViewControllerModallyInWrapper(MakeServiceScreen("achievements"));
}

void GameCenterManager::ShowLeaderboard(int timeScope, const std::string* category)
{
    // The title is put together in pieces: time scope 2 with the category "coins" gives
    // leaderboard (time scope 2, category "coins"), and without a category the part from the comma
    // on is left out.
    std::string title = FormatString("leaderboard (time scope %d", timeScope);
    if (category != nullptr)
        title += ", category \"" + *category + "\"";
    title += ")";
    ShowViewControllerModallyInWrapper(MakeServiceScreen(title));
}

// Starts the animated dismissal and lets the player run again at once; the wrapper itself stays,
// and HasWrapper stays true, until the timer fires.
void GameCenterManager::DismissWrappedController()
{
    if (!m_Private->wrapper)
        return;
    m_Private->wrapper->DismissModal(true);
    m_Private->wrapper->SetViewFrame(ModalFrame());
    // The timer releases the wrapper it was set for: a screen shown in the
    // meantime has a wrapper of its own, which stays.
    unsigned dismissed = m_Private->wrapperGeneration;
    std::weak_ptr<GameCenterManager> manager = weak_from_this();
    GameCenterHooks hooks = Hooks();
    std::function<void()> release = [manager, dismissed]
    {
        std::shared_ptr<GameCenterManager> living = manager.lock();
        // If a screen with generation 1 is dismissed and another is shown within the half second,
        // the number is 2 when the timer fires, 2 differs from 1, and the new wrapper stays.
        if (living && living->m_Private->wrapperGeneration == dismissed)
            living->RemoveAndReleaseViewControllerWrapper();
    };
    if (hooks.scheduleTimer)
        hooks.scheduleTimer(kWrapperReleaseDelay, release);
    else
        GetMainRunLoop().ScheduleTimer(kWrapperReleaseDelay, release);
    if (hooks.pausePlayer)
        hooks.pausePlayer(false);
}

void GameCenterManager::RemoveAndReleaseViewControllerWrapper()
{
    // The wrapper may already have been released, so a repeated call does nothing.
    if (!m_Private->wrapper)
        return;
    m_Private->wrapper->RemoveViewFromSuperview();
    m_Private->wrapper.reset();
}

bool GameCenterManager::HasWrapper() const
{
    return m_Private->wrapper != nullptr;
}
