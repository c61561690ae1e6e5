/*
 * Keeps achievements and scores in memory and mirrors them to one JSON file. The constructor loads
 * the file once; after that, each reporting or reset method locks m_Mutex, builds the changed
 * collection and passes it to Save with the current other one. Save writes both lists and assigns
 * the members after the write succeeds, so a failed write leaves memory as it was. The readers
 * return copies made under the same lock.
 */
#include "Platform/GameService/GameServiceStore.h"

#include "Platform/UserDefaults/AtomicFile.h"
#include "Plugins/Json/JsonReader.h"
#include "Plugins/Json/JsonWriter.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace
{

// Gives null both for a missing member and for one of another kind, so callers need a single test.
const JsonValue* MemberOfKind(const JsonValue& object, const char* key, JsonValue::Kind kind)
{
    const JsonValue* member = object.Find(key);
    return member != nullptr && member->GetKind() == kind ? member : nullptr;
}

// A number member as a double: an integer or a finite real.
bool NumberMember(const JsonValue& object, const char* key, double& outValue)
{
    const JsonValue* member = object.Find(key);
    if (member == nullptr)
        return false;
    if (member->GetKind() == JsonValue::kInteger)
        outValue = double(member->GetInteger());
    else if (member->GetKind() == JsonValue::kReal)
        outValue = member->GetReal();
    else
        return false;
    // outValue may already hold a non-finite number when this returns false, so callers must not
    // use it then.
    return std::isfinite(outValue);
}

bool ParseAchievement(const JsonValue& entry, GameServiceAchievement& outAchievement)
{
    const JsonValue* identifier = MemberOfKind(entry, "identifier", JsonValue::kString);
    double percent = 0.0;
    double date = 0.0;
    if (identifier == nullptr || !NumberMember(entry, "percentComplete", percent) ||
        !NumberMember(entry, "lastReportedDate", date))
        return false;
    outAchievement.identifier = identifier->GetString();
    outAchievement.percentComplete = percent;
    // Completion is not stored in the file but worked out again here: 100 is completed, 99.9 is
    // not.
    outAchievement.completed = percent >= 100.0;
    outAchievement.lastReportedDate = date;
    return true;
}

bool ParseScore(const JsonValue& entry, GameServiceStore::Score& outScore)
{
    const JsonValue* category = MemberOfKind(entry, "category", JsonValue::kString);
    // A score must be a JSON integer; a real number here makes the entry, and with it the whole
    // file, count as damaged.
    const JsonValue* value = MemberOfKind(entry, "value", JsonValue::kInteger);
    double date = 0.0;
    if (category == nullptr || value == nullptr || !NumberMember(entry, "date", date))
        return false;
    outScore = {category->GetString(), value->GetInteger(), date};
    return true;
}

} // namespace

GameServiceStore::GameServiceStore(const std::string& path) : m_Path(path)
{
    Load();
}

// Runs from the constructor without taking the mutex.
void GameServiceStore::Load()
{
    // What an interrupted save left behind is never part of the store.
    unlink(TemporaryFilePathFor(m_Path).c_str());
    std::string text;
    if (!ReadWholeFile(m_Path, text))
    {
        // A missing file or directory is the normal state before the first save, so it gets no
        // warning.
        if (errno != ENOENT && errno != ENOTDIR)
            WarningString(FormatString("The game service's store %s cannot be read: %s", m_Path.c_str(),
                                       strerror(errno)));
        return;
    }
    // Parsing fills locals, so an entry that fails halfway through leaves the members empty rather
    // than partly loaded.
    JsonValue root;
    std::map<std::string, GameServiceAchievement> achievements;
    std::vector<Score> scores;
    bool good = DictionaryWithJSON(text, root) == JsonReadResult::kValue;
    const JsonValue* achievementList = good ? MemberOfKind(root, "achievements", JsonValue::kArray) : nullptr;
    const JsonValue* scoreList = good ? MemberOfKind(root, "scores", JsonValue::kArray) : nullptr;
    good = achievementList != nullptr && scoreList != nullptr;
    // good is tested first because the list pointers may be null when it is false.
    for (size_t i = 0; good && i < achievementList->GetElements().size(); ++i)
    {
        GameServiceAchievement achievement;
        good = ParseAchievement(achievementList->GetElements()[i], achievement);
        // If an identifier occurs twice, the later entry wins.
        if (good)
            achievements[*achievement.identifier] = achievement;
    }
    for (size_t i = 0; good && i < scoreList->GetElements().size(); ++i)
    {
        Score score;
        good = ParseScore(scoreList->GetElements()[i], score);
        scores.push_back(score);
    }
    if (!good)
    {
        // Moving the damaged file away keeps the next save from replacing it.
        std::string asidePath = m_Path + ".corrupt";
        bool keptAside = rename(m_Path.c_str(), asidePath.c_str()) == 0;
        // The joined string is a temporary that lasts until the whole statement ends, so its
        // c_str() stays valid during the call.
        WarningString(FormatString(
            "The game service's store %s is damaged; %s, and the service starts empty.", m_Path.c_str(),
            keptAside ? ("it was kept as " + asidePath).c_str() : "it could not be kept aside"));
        return;
    }
    m_Achievements = std::move(achievements);
    m_Scores = std::move(scores);
}

// The caller must hold m_Mutex. Save doesn't lock it itself, as the mutex is not recursive.
bool GameServiceStore::Save(const std::map<std::string, GameServiceAchievement>& achievements,
                            const std::vector<Score>& scores)
{
    JsonValue root = JsonValue::Object();
    JsonValue achievementList = JsonValue::Array();
    for (const auto& entry : achievements)
    {
        JsonValue record = JsonValue::Object();
        record.AppendMember("identifier", JsonValue::String(entry.first));
        record.AppendMember("percentComplete", JsonValue::Real(entry.second.percentComplete));
        // Load rejects an entry without a numeric date, so an absent date is written as 0 and
        // comes back as a set date of 0.
        record.AppendMember("lastReportedDate", JsonValue::Real(entry.second.lastReportedDate.value_or(0.0)));
        achievementList.Append(std::move(record));
    }
    JsonValue scoreList = JsonValue::Array();
    for (const Score& score : scores)
    {
        JsonValue record = JsonValue::Object();
        record.AppendMember("category", JsonValue::String(score.category));
        record.AppendMember("value", JsonValue::Integer(score.value));
        record.AppendMember("date", JsonValue::Real(score.date));
        scoreList.Append(std::move(record));
    }
    root.AppendMember("achievements", std::move(achievementList));
    root.AppendMember("scores", std::move(scoreList));
    JsonError jsonError;
    std::string text = StringWithObjectAsJSON(root, &jsonError);
    if (jsonError.kind != JsonErrorKind::kNone)
    {
        ErrorString("The game service's store cannot be written: " + jsonError.reason);
        return false;
    }
    std::string error;
    // The hook is passed on with the mutex held, so it must not call the store's locking methods.
    // A failure with an empty error text returns false without logging.
    if (!WriteFileAtomically(m_Path, text, m_BeforeReplace, error))
    {
        if (!error.empty())
            ErrorString("The game service's store was not saved: " + error);
        return false;
    }
    // One argument may be the member itself, as m_Scores is in ReportAchievement; assigning a
    // standard container to itself leaves it unchanged.
    m_Achievements = achievements;
    m_Scores = scores;
    return true;
}

// The list comes out in identifier order, the order of the map.
std::vector<GameServiceAchievement> GameServiceStore::GetAchievements() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<GameServiceAchievement> list;
    for (const auto& entry : m_Achievements)
        list.push_back(entry.second);
    return list;
}

std::vector<GameServiceStore::Score> GameServiceStore::GetScores() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Scores;
}

bool GameServiceStore::ReportAchievement(const std::string& identifier, double percentComplete, double now)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::map<std::string, GameServiceAchievement> achievements = m_Achievements;
    // Creates the entry on a first report. The reference points into the local copy, so a failed
    // save discards the change.
    GameServiceAchievement& achievement = achievements[identifier];
    achievement.identifier = identifier;
    // The service keeps the best progress reported.
    achievement.percentComplete =
        std::max(achievement.percentComplete, std::min(std::max(percentComplete, 0.0), 100.0));
    // With 40 stored, a report of 25 leaves 40 and one of 130 gives 100, which completes it. NaN
    // leaves the stored figure, because comparisons with it are false. The date moves on even
    // without progress.
    achievement.completed = achievement.percentComplete >= 100.0;
    achievement.lastReportedDate = now;
    return Save(achievements, m_Scores);
}

bool GameServiceStore::ResetAchievements()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Scores are passed through unchanged, so a reset clears achievements alone.
    return Save(std::map<std::string, GameServiceAchievement>(), m_Scores);
}

bool GameServiceStore::ReportScore(const std::string& category, int64_t value, double now)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<Score> scores = m_Scores;
    // Scores are appended in the order reported, repeats and lower values included, and the whole
    // list is rewritten each time.
    scores.push_back({category, value, now});
    return Save(m_Achievements, scores);
}

void GameServiceStore::SetBeforeReplaceHook(std::function<bool()> hook)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_BeforeReplace = std::move(hook);
}
