/*
 * Answers game-service requests from local settings and a store, one at a time on a single worker
 * thread. A public operation wraps its work in a closure and passes it to State::Submit, which
 * fixes the mode and due time; State::Run later takes the first due closure and calls it with the
 * mutex released. The closure checks sign-in where needed, copies settings data under the mutex or
 * uses the store, and ends in the caller's completion. Settings, job queue, flags and observer
 * share that one mutex. Tests and scripted play steer the worker by holding, releasing and waiting
 * for answers.
 */
#include "Platform/GameService/GameService.h"

#include "Platform/GameService/GameServiceMatch.h"
#include "Platform/GameService/GameServiceStore.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace
{

const char kNotSignedIn[] = "The local player is not signed in.";
const char kOperationFailed[] = "The requested operation could not be completed.";
const char kCancelled[] = "The requested operation has been cancelled.";
const char kSignInFailed[] = "The player could not be signed in.";
const char kBadRange[] = "The leaderboard range or scope is not valid.";
const char kNotSaved[] = "The service could not keep the report.";
const double kSecondsPerDay = 86400.0;
const size_t kHugeTextBytes = 1 << 20;
const size_t kTooManyRecords = 10001;
// How often the worker looks at a real clock while an answer waits for it.
const std::chrono::milliseconds kSlowAnswerPoll(20);

class SystemGameServiceClock : public GameServiceClock
{
public:
    double Now() override
    {
        using namespace std::chrono;
        // Wall time rather than a steady clock, because these seconds are stored as dates and
        // compared with fixture dates. It can jump when the system time is set.
        return duration<double>(system_clock::now().time_since_epoch()).count();
    }
};

// Breaking an answer the way a hostile service could -----------------------

void BreakText(std::optional<std::string>& text, GameServiceMalformation malformation)
{
    // Sets the text even when it was absent. The byte C3 opens a two-byte UTF-8 sequence and "("
    // cannot continue one, so a strict decoder must reject the string. Other malformations leave
    // the text as it was.
    if (malformation == GameServiceMalformation::kBadUTF8)
        text = std::string("broken \xC3(");
    else if (malformation == GameServiceMalformation::kHugeText)
        text = std::string(kHugeTextBytes, 'a');
}

// BreakList picks one of these overloads by record type, and each decides which fields suffer.
// Here the broken text goes into the identifier, as this record has no other text. kTooManyRecords
// does not get this far, since BreakList handles it.
void BreakRecord(GameServiceAchievement& record, GameServiceMalformation malformation)
{
    if (malformation == GameServiceMalformation::kNonFiniteNumber)
        record.percentComplete = std::numeric_limits<double>::quiet_NaN();
    else if (malformation == GameServiceMalformation::kNoIdentifier)
        record.identifier.reset();
    else
        BreakText(record.identifier, malformation);
}

void BreakRecord(GameServiceAchievementDescription& record, GameServiceMalformation malformation)
{
    if (malformation == GameServiceMalformation::kNonFiniteNumber)
        record.maximumPoints = std::numeric_limits<double>::quiet_NaN();
    else if (malformation == GameServiceMalformation::kNoIdentifier)
        record.identifier.reset();
    else
        BreakText(record.title, malformation);
}

// The NaN replaces the rank that Leaderboard has already computed, while value and date stay
// intact.
void BreakRecord(GameServiceScore& record, GameServiceMalformation malformation)
{
    if (malformation == GameServiceMalformation::kNonFiniteNumber)
        record.rank = std::numeric_limits<double>::quiet_NaN();
    else if (malformation == GameServiceMalformation::kNoIdentifier)
        record.playerId.reset();
    else
        BreakText(record.formattedValue, malformation);
}

// A player record has no number to spoil, so kNonFiniteNumber removes the identifier just as
// kNoIdentifier does.
void BreakRecord(GameServicePlayer& record, GameServiceMalformation malformation)
{
    if (malformation == GameServiceMalformation::kNoIdentifier ||
        malformation == GameServiceMalformation::kNonFiniteNumber)
        record.playerId.reset();
    else
        BreakText(record.alias, malformation);
}

// The title is a plain string, so it takes a detour through an optional to reuse BreakText.
// kNonFiniteNumber and kNoIdentifier change nothing here, and the answer then arrives intact.
void BreakRecord(GameServiceCategory& record, GameServiceMalformation malformation)
{
    std::optional<std::string> title = record.title;
    BreakText(title, malformation);
    record.title = title.value_or(std::string());
}

void BreakRecord(std::string& record, GameServiceMalformation malformation)
{
    std::optional<std::string> text = record;
    BreakText(text, malformation);
    record = text.value_or(std::string());
}

// Breaks the first record, or repeats it until the list has 10,001 entries. An empty list first
// gets one default record, so there is something to break and front() is valid.
template <class T> void BreakList(std::vector<T>& list, GameServiceMalformation malformation)
{
    if (list.empty())
        list.emplace_back();
    if (malformation == GameServiceMalformation::kTooManyRecords)
        list.resize(kTooManyRecords, list.front());
    else
        BreakRecord(list.front(), malformation);
}

std::string Decimal(int64_t value)
{
    return std::to_string(value);
}

} // namespace

GameServiceClock& GetSystemGameServiceClock()
{
    // Built on the first call, which the language makes thread-safe, and kept until the process
    // ends, so a service may hold the reference for its whole life.
    static SystemGameServiceClock s_Clock;
    return s_Clock;
}

// The worker and the player's data ------------------------------------------

struct GameService::State
{
    struct Job
    {
        // Seconds on the injected clock. Jobs that need no delay use -1.0, which lies before any
        // reading of zero or more and so counts as due at once.
        double due;
        std::function<void()> run;
    };

    // The settings are copied, so later changes must go through the service. The clock is kept by
    // reference and must outlive the service.
    State(const GameServiceSettings& settings, const std::string& storePath, GameServiceClock& clock)
        : settings(settings), store(storePath), clock(clock)
    {
    }

    GameServiceSettings settings;
    GameServiceStore store; // touched by the worker only, after construction
    GameServiceClock& clock;

    // Guards the settings, the queue, the flags and the observer, but not the store. It is not
    // recursive: code that holds it must not call a method that locks it again. Mutable so that
    // const getters can lock.
    mutable std::mutex mutex;
    std::condition_variable wake;
    // Signalled after each job and whenever the worker finds nothing it may run; WaitUntilIdle and
    // AnswerDue then test their condition again.
    std::condition_variable idle;
    // Kept in the order of asking. The first due job runs, so a slow answer can be overtaken by
    // requests made after it.
    std::deque<Job> jobs;
    // True while a job is out of the queue but not finished. Without it a waiter would see an
    // empty queue and return before the completion had ended.
    bool running = false;
    bool stopping = false;
    // While set, due jobs stay in the queue.
    bool held = false;
    bool authenticated = false;
    std::function<void()> authenticationObserver;
    std::thread worker;

    // Under the mutex.
    bool HasDueJob() const
    {
        double now = clock.Now();
        for (const Job& job : jobs)
        {
            if (job.due <= now)
                return true;
        }
        return false;
    }

    // The worker's loop. It tests stopping only after finding no job to run, so at shutdown due
    // answers are still given, including those queued by other answers, while slow ones not yet
    // due are dropped.
    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (true)
        {
            // Now() is called with the mutex held, here as in HasDueJob and Submit, so an injected
            // clock must not call back into the service.
            double now = clock.Now();
            std::deque<Job>::iterator due =
                std::find_if(jobs.begin(), jobs.end(), [now](const Job& job) { return job.due <= now; });
            if (due != jobs.end() && !held)
            {
                // The job is moved out and erased before unlocking, because another thread may
                // then push to the deque and invalidate the iterator.
                std::function<void()> run = std::move(due->run);
                jobs.erase(due);
                running = true;
                // Answers lock the mutex themselves and completions may ask for more operations;
                // either would deadlock if the lock were kept.
                lock.unlock();
                run();
                lock.lock();
                running = false;
                idle.notify_all();
                // Scans again before any wait, so a job queued while this one ran is found even
                // though its wake-up reached no waiter.
                continue;
            }
            if (stopping)
                break;
            idle.notify_all();
            // With no jobs, nothing can fall due without a notification, so the wait has no limit.
            // With jobs left, the worker polls, because a real clock advances without telling
            // anyone.
            if (jobs.empty())
                wake.wait(lock);
            else
                wake.wait_for(lock, kSlowAnswerPoll);
        }
    }

    // Queues an operation's answer; a slow one waits for the clock. The
    // answer gets the mode that was set when the operation was asked.
    void Submit(GameServiceOperation operation, std::function<void(GameServiceMode mode)> answer)
    {
        std::lock_guard<std::mutex> lock(mutex);
        GameServiceMode mode = settings.ModeOf(operation);
        // With a slowDelay of 2.0, a slow request made at clock 100 falls due at 102. The mode is
        // bound into the job, so a later SetMode does not alter it.
        double due = mode == GameServiceMode::kSlow ? clock.Now() + settings.slowDelay : -1.0;
        jobs.push_back({due, [answer, mode] { answer(mode); }});
        wake.notify_one();
    }

    // Locks the mutex, so it is for answers running unlocked. Getters that already hold the lock
    // read the flag directly.
    bool IsAuthenticated() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return authenticated;
    }

    GameServiceMalformation Malformation() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return settings.malformation;
    }

    void NotifyAuthenticationChanged()
    {
        // The observer is copied under the lock and called outside it, so it may query the
        // service. If it is replaced in between, the old one still gets this call.
        std::function<void()> observer;
        {
            std::lock_guard<std::mutex> lock(mutex);
            observer = authenticationObserver;
        }
        if (observer)
            observer();
    }

    // The answer of a list operation in the mode it was asked in.
    template <class T>
    void AnswerList(GameServiceMode mode, std::vector<T> list, const ListCompletion<T>& completion)
    {
        // A failure passes a null list with an error; otherwise the list is non-null and the error
        // absent. kSlow has had its effect by now and answers like kSuccess.
        if (mode == GameServiceMode::kFailure)
        {
            completion(nullptr, GameServiceError(kOperationFailed));
            return;
        }
        // Unlike the mode, the kind of malformation is read when the answer is given, so
        // SetMalformation also affects requests still queued.
        if (mode == GameServiceMode::kMalformed)
            BreakList(list, Malformation());
        // The pointer refers to a local vector and is valid only during the call; a completion
        // that needs the records later must copy them.
        completion(&list, GameServiceError());
    }

    std::vector<GameServiceScore> Leaderboard(const GameServiceScoreQuery& query);
};

GameService::GameService(const GameServiceSettings& settings, const std::string& storePath,
                         GameServiceClock& clock)
    : m_State(new State(settings, storePath, clock)), m_Matchmaker(new GameServiceMatchmaker(*this)),
      m_AudioSession(new GameServiceAudioSession(*this))
{
    // Started last, when the state, matchmaker and audio session all exist, so no job can run
    // against a half-built service.
    m_State->worker = std::thread([this] { m_State->Run(); });
}

// Clears the hold so that due answers can drain, then joins before any member is destroyed, as
// queued closures refer to the state. It must not run on the worker, for instance from a
// completion, because a thread cannot join itself.
GameService::~GameService()
{
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        m_State->stopping = true;
        m_State->held = false;
        m_State->wake.notify_all();
    }
    m_State->worker.join();
}

bool GameService::IsPresent() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->settings.present;
}

void GameService::SetAuthenticationObserver(std::function<void()> observer)
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->authenticationObserver = std::move(observer);
}

bool GameService::IsAuthenticated() const
{
    return m_State->IsAuthenticated();
}

// Reports false until sign-in, whatever the settings say.
bool GameService::IsUnderage() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->authenticated && m_State->settings.underage;
}

std::optional<std::string> GameService::GetPlayerId() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    if (!m_State->authenticated)
        return std::nullopt;
    return m_State->settings.playerId;
}

std::optional<std::string> GameService::GetAlias() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    if (!m_State->authenticated)
        return std::nullopt;
    return m_State->settings.alias;
}

void GameService::Authenticate(Completion completion)
{
    State& state = *m_State;
    state.Submit(GameServiceOperation::kAuthenticate,
                 [&state, completion](GameServiceMode mode)
                 {
                     GameServiceSignIn signIn;
                     bool wasAuthenticated;
                     {
                         std::lock_guard<std::mutex> lock(state.mutex);
                         // A failure mode overrides the configured outcome; the other modes,
                         // malformed included, follow settings.signIn as it stands when the answer
                         // is given.
                         signIn = mode == GameServiceMode::kFailure ? GameServiceSignIn::kFails
                                                                    : state.settings.signIn;
                         // The old value is read and the new one set under one lock, so a LogOut
                         // on another thread cannot slip between them. A failed or cancelled
                         // attempt leaves an existing sign-in alone.
                         wasAuthenticated = state.authenticated;
                         if (signIn == GameServiceSignIn::kSucceeds)
                             state.authenticated = true;
                     }
                     if (signIn == GameServiceSignIn::kFails)
                         completion(GameServiceError(kSignInFailed));
                     else if (signIn == GameServiceSignIn::kCancelled)
                         completion(GameServiceError(kCancelled));
                     else
                         completion(GameServiceError());
                     // The observer is told after the completion, and only on a real change:
                     // signing in twice completes twice but notifies once.
                     if (signIn == GameServiceSignIn::kSucceeds && !wasAuthenticated)
                         state.NotifyAuthenticationChanged();
                 });
}

void GameService::LoadAchievements(ListCompletion<GameServiceAchievement> completion)
{
    State& state = *m_State;
    state.Submit(GameServiceOperation::kLoadAchievements,
                 [&state, completion](GameServiceMode mode)
                 {
                     // Sign-in is checked when the answer is given, not when it is asked, so a
                     // request queued behind Authenticate can succeed. The check comes before the
                     // mode, so a signed-out player gets this error even in failure mode.
                     if (!state.IsAuthenticated())
                         return completion(nullptr, GameServiceError(kNotSignedIn));
                     state.AnswerList(mode, state.store.GetAchievements(), completion);
                 });
}

void GameService::ReportAchievement(const std::string& identifier, double percentComplete,
                                    Completion completion)
{
    State& state = *m_State;
    state.Submit(GameServiceOperation::kReportAchievement,
                 [&state, identifier, percentComplete, completion](GameServiceMode mode)
                 {
                     if (!state.IsAuthenticated())
                         return completion(GameServiceError(kNotSignedIn));
                     // There is no list to break in this answer, so malformed counts as failure.
                     // Either way the store is left untouched.
                     if (mode == GameServiceMode::kFailure || mode == GameServiceMode::kMalformed)
                         return completion(GameServiceError(kOperationFailed));
                     // The date is the clock's reading now, so a slow report is stamped after its
                     // delay, not when it was asked.
                     if (!state.store.ReportAchievement(identifier, percentComplete, state.clock.Now()))
                         return completion(GameServiceError(kNotSaved));
                     completion(GameServiceError());
                 });
}

void GameService::ResetAchievements(Completion completion)
{
    State& state = *m_State;
    state.Submit(GameServiceOperation::kResetAchievements,
                 [&state, completion](GameServiceMode mode)
                 {
                     if (!state.IsAuthenticated())
                         return completion(GameServiceError(kNotSignedIn));
                     if (mode == GameServiceMode::kFailure || mode == GameServiceMode::kMalformed)
                         return completion(GameServiceError(kOperationFailed));
                     if (!state.store.ResetAchievements())
                         return completion(GameServiceError(kNotSaved));
                     completion(GameServiceError());
                 });
}

void GameService::LoadAchievementDescriptions(ListCompletion<GameServiceAchievementDescription> completion)
{
    State& state = *m_State;
    state.Submit(GameServiceOperation::kLoadAchievementDescriptions,
                 [&state, completion](GameServiceMode mode)
                 {
                     std::vector<GameServiceAchievementDescription> descriptions;
                     {
                         std::lock_guard<std::mutex> lock(state.mutex);
                         // Copied so that the completion runs without the lock. This operation
                         // does not require sign-in.
                         descriptions = state.settings.fixture.descriptions;
                     }
                     state.AnswerList(mode, std::move(descriptions), completion);
                 });
}

void GameService::ReportScore(const std::string& category, int64_t value, Completion completion)
{
    State& state = *m_State;
    state.Submit(GameServiceOperation::kReportScore,
                 [&state, category, value, completion](GameServiceMode mode)
                 {
                     if (!state.IsAuthenticated())
                         return completion(GameServiceError(kNotSignedIn));
                     if (mode == GameServiceMode::kFailure || mode == GameServiceMode::kMalformed)
                         return completion(GameServiceError(kOperationFailed));
                     if (!state.store.ReportScore(category, value, state.clock.Now()))
                         return completion(GameServiceError(kNotSaved));
                     completion(GameServiceError());
                 });
}

// Every player's best score of the default category within the scopes,
// best first, ranked from 1; then the page.
std::vector<GameServiceScore> GameService::State::Leaderboard(const GameServiceScoreQuery& query)
{
    std::vector<GameServiceScore> candidates;
    std::unordered_map<std::string, bool> friends;
    std::string defaultCategory;
    std::string localPlayer;
    {
        // Takes everything needed from the settings in one lock, so the filtering and sorting
        // below work on one consistent snapshot without blocking callers.
        std::lock_guard<std::mutex> lock(mutex);
        const GameServiceFixture& fixture = settings.fixture;
        candidates = fixture.scores;
        for (const GameServicePlayer& player : fixture.players)
            friends[player.playerId.value_or(std::string())] = player.isFriend;
        defaultCategory = fixture.categories.empty() ? std::string() : fixture.categories.front().identifier;
        localPlayer = settings.playerId;
    }
    for (const GameServiceStore::Score& score : store.GetScores())
    {
        // The local player's stored scores join the fixture's as ordinary candidates; the rank is
        // filled in once the order is known.
        GameServiceScore entry;
        entry.category = score.category;
        entry.playerId = localPlayer;
        entry.value = score.value;
        entry.formattedValue = Decimal(score.value);
        entry.date = score.date;
        candidates.push_back(entry);
    }

    double now = clock.Now();
    // Rolling windows, not calendar days: at clock 1,000,000 the limit is 913,600 for scope 0 and
    // 395,200 for scope 1. Scope 2 uses minus infinity, so undated scores, which count as date 0,
    // also pass.
    double oldest = query.timeScope == 0   ? now - kSecondsPerDay
                    : query.timeScope == 1 ? now - 7 * kSecondsPerDay
                                           : -std::numeric_limits<double>::infinity();
    std::map<std::string, GameServiceScore> best;
    for (const GameServiceScore& score : candidates)
    {
        std::string playerId = score.playerId.value_or(std::string());
        if (score.category.value_or(std::string()) != defaultCategory || score.date.value_or(0.0) < oldest)
            continue;
        // The local player belongs to the friends scope too. Looking up an unknown player inserts
        // false, which excludes them.
        if (query.playerScope == 1 && playerId != localPlayer && !friends[playerId])
            continue;
        if (!query.playerIds.empty() &&
            std::find(query.playerIds.begin(), query.playerIds.end(), playerId) == query.playerIds.end())
            continue;
        std::map<std::string, GameServiceScore>::iterator found = best.find(playerId);
        // Strictly greater, so of a player's equal scores the first candidate stays: from 50, 70,
        // 70 the first 70 is kept, with its date.
        if (found == best.end() || score.value > found->second.value)
            best[playerId] = score;
    }
    std::vector<GameServiceScore> ranked;
    for (auto& entry : best)
        ranked.push_back(entry.second);
    // Higher values come first, then earlier dates. The map delivers players in identifier order
    // and the sort is stable, so full ties keep that order and pages are repeatable.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const GameServiceScore& a, const GameServiceScore& b)
                     {
                         if (a.value != b.value)
                             return a.value > b.value;
                         return a.date.value_or(0.0) < b.date.value_or(0.0);
                     });
    std::vector<GameServiceScore> page;
    // rangeStart must be at least 1, which LoadScores checks before calling. With 30 ranked
    // players, start 26 and length 25, the index runs from 25 to 29 and yields five records; a
    // start past the end yields none.
    for (size_t i = size_t(query.rangeStart - 1);
         i < ranked.size() && page.size() < size_t(query.rangeLength); ++i)
    {
        // The rank is the place in the whole filtered table, so the first record of a page
        // starting at 26 has rank 26.
        ranked[i].rank = double(i + 1);
        if (!ranked[i].formattedValue)
            ranked[i].formattedValue = Decimal(ranked[i].value);
        page.push_back(ranked[i]);
    }
    return page;
}

void GameService::LoadScores(const GameServiceScoreQuery& query, ListCompletion<GameServiceScore> completion)
{
    State& state = *m_State;
    state.Submit(GameServiceOperation::kLoadScores,
                 [&state, query, completion](GameServiceMode mode)
                 {
                     // Checked on the worker so that a bad query is also answered through its
                     // completion. It comes before the mode, so the range error wins over a
                     // configured failure. Length 100 passes, 101 does not.
                     bool validRange =
                         query.rangeStart >= 1 && query.rangeLength >= 1 && query.rangeLength <= 100;
                     bool validScopes = query.timeScope >= 0 && query.timeScope <= 2 &&
                                        query.playerScope >= 0 && query.playerScope <= 1;
                     if (!validRange || !validScopes)
                         return completion(nullptr, GameServiceError(kBadRange));
                     state.AnswerList(mode, state.Leaderboard(query), completion);
                 });
}

void GameService::LoadPlayers(const std::vector<std::string>& playerIds,
                              ListCompletion<GameServicePlayer> completion)
{
    State& state = *m_State;
    state.Submit(GameServiceOperation::kLoadPlayers,
                 [&state, playerIds, completion](GameServiceMode mode)
                 {
                     std::vector<GameServicePlayer> players;
                     {
                         std::lock_guard<std::mutex> lock(state.mutex);
                         // Results follow the order asked for. An unknown identifier adds nothing
                         // and a repeated one adds its player again, so the list need not match
                         // the request in length.
                         for (const std::string& playerId : playerIds)
                         {
                             // The local player comes from the settings, because the fixture lists
                             // only the others.
                             if (playerId == state.settings.playerId)
                             {
                                 players.push_back({playerId, state.settings.alias, false});
                                 continue;
                             }
                             for (const GameServicePlayer& player : state.settings.fixture.players)
                             {
                                 if (player.playerId == playerId)
                                     players.push_back(player);
                             }
                         }
                     }
                     state.AnswerList(mode, std::move(players), completion);
                 });
}

void GameService::LoadFriends(ListCompletion<std::string> completion)
{
    State& state = *m_State;
    state.Submit(GameServiceOperation::kLoadFriends,
                 [&state, completion](GameServiceMode mode)
                 {
                     if (!state.IsAuthenticated())
                         return completion(nullptr, GameServiceError(kNotSignedIn));
                     std::vector<std::string> friends;
                     {
                         std::lock_guard<std::mutex> lock(state.mutex);
                         for (const GameServicePlayer& player : state.settings.fixture.players)
                         {
                             // The answer consists of bare identifiers, so a friend without one
                             // cannot be listed.
                             if (player.isFriend && player.playerId)
                                 friends.push_back(*player.playerId);
                         }
                     }
                     state.AnswerList(mode, std::move(friends), completion);
                 });
}

void GameService::LoadCategories(ListCompletion<GameServiceCategory> completion)
{
    State& state = *m_State;
    state.Submit(GameServiceOperation::kLoadCategories,
                 [&state, completion](GameServiceMode mode)
                 {
                     std::vector<GameServiceCategory> categories;
                     {
                         std::lock_guard<std::mutex> lock(state.mutex);
                         categories = state.settings.fixture.categories;
                     }
                     state.AnswerList(mode, std::move(categories), completion);
                 });
}

// Matchmaking ---------------------------------------------------------------------

GameServiceMatchmaker& GameService::GetMatchmaker()
{
    return *m_Matchmaker;
}

GameServiceAudioSession& GameService::GetAudioSession()
{
    return *m_AudioSession;
}

bool GameService::IsVoiceChatAllowed() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->settings.voiceChatAllowed;
}

void GameService::Answer(GameServiceOperation operation, std::function<void(GameServiceMode mode)> answer)
{
    m_State->Submit(operation, std::move(answer));
}

// Skips modes and delays, but still waits its turn in the queue and stays there while answers are
// held.
void GameService::Post(std::function<void()> work)
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->jobs.push_back({-1.0, std::move(work)});
    m_State->wake.notify_one();
}

// Returns a copy, a snapshot that later changes do not reach.
GameServiceSettings GameService::GetSettings() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->settings;
}

// Test control ----------------------------------------------------------------

void GameService::SetMode(GameServiceOperation operation, GameServiceMode mode)
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->settings.SetMode(operation, mode);
}

void GameService::SetMalformation(GameServiceMalformation malformation)
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->settings.malformation = malformation;
}

void GameService::ChangeSettings(const std::function<void(GameServiceSettings& settings)>& change)
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    // Runs with the mutex held, so the change appears to other threads as one step. The callback
    // must not call the service's locking methods, or it deadlocks.
    change(m_State->settings);
}

void GameService::LogOut()
{
    State& state = *m_State;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (!state.authenticated)
            return;
        // Takes effect at once on the caller's thread, so sign-in checks in jobs still queued will
        // fail; only the notification goes through the worker.
        state.authenticated = false;
        // Pushed directly because Post would lock the mutex already held here.
        state.jobs.push_back({-1.0, [&state] { state.NotifyAuthenticationChanged(); }});
        state.wake.notify_one();
    }
}

void GameService::ClockChanged()
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    // Spares a worker waiting on a slow answer the rest of its poll interval.
    m_State->wake.notify_all();
}

void GameService::WaitUntilIdle()
{
    std::unique_lock<std::mutex> lock(m_State->mutex);
    m_State->wake.notify_all();
    // Slow answers not yet due do not count. Calling this from a completion would never return,
    // because running stays true until that completion ends.
    m_State->idle.wait(lock, [this] { return !m_State->running && !m_State->HasDueJob(); });
}

void GameService::HoldAnswers()
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    // Does not wait: an answer already running still finishes.
    m_State->held = true;
}

void GameService::AnswerDue()
{
    std::unique_lock<std::mutex> lock(m_State->mutex);
    m_State->held = false;
    m_State->wake.notify_all();
    // Answers that completions ask for on the way are given too if they are due. The wait returns
    // with the mutex locked, so the hold is restored before the worker can take another job.
    m_State->idle.wait(lock, [this] { return !m_State->running && !m_State->HasDueJob(); });
    m_State->held = true;
}

void GameService::SetBeforeStoreReplaceHook(std::function<bool()> hook)
{
    m_State->store.SetBeforeReplaceHook(std::move(hook));
}

const std::string& GameService::GetStorePath() const
{
    return m_State->store.GetPath();
}

// The process's service ---------------------------------------------------------

namespace
{
// Atomic so that any thread can fetch the pointer while another installs or clears it.
std::atomic<GameService*> s_GameService(nullptr);
}

void SetGameService(GameService* service)
{
    // Only the pointer is stored. The installer keeps ownership and must install null before
    // destroying the service, or later callers of GetGameService get a dangling pointer.
    s_GameService.store(service);
}

GameService* GetGameService()
{
    return s_GameService.load();
}
