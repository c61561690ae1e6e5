#pragma once
// The stand-in service's record of the local player: reported achievements
// and scores, kept in a JSON file and replaced atomically after every
// change. A file that cannot be read is set aside ("<path>.corrupt") with a
// warning and the record starts empty. Safe from any thread.

#include "Platform/GameService/GameService.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class GameServiceStore
{
public:
    struct Score
    {
        std::string category;
        int64_t value;
        double date;
    };

    explicit GameServiceStore(const std::string& path);

    std::vector<GameServiceAchievement> GetAchievements() const;
    std::vector<Score> GetScores() const;

    // Each change is kept only when its save succeeds; false otherwise.
    bool ReportAchievement(const std::string& identifier, double percentComplete, double now);
    bool ResetAchievements();
    bool ReportScore(const std::string& category, int64_t value, double now);

    void SetBeforeReplaceHook(std::function<bool()> hook);
    const std::string& GetPath() const { return m_Path; }

private:
    void Load();
    // Writes the given record; on success it becomes the store's.
    bool Save(const std::map<std::string, GameServiceAchievement>& achievements,
              const std::vector<Score>& scores);

    std::string m_Path;
    mutable std::mutex m_Mutex;
    std::map<std::string, GameServiceAchievement> m_Achievements;
    std::vector<Score> m_Scores;
    std::function<bool()> m_BeforeReplace;
};
