// The game-service JSON writer on one leaderboard answer of 1,000 scores,
// against nlohmann_json's dump of the same entries in the same run (an
// ordered object, so both write members in insertion order).

#include "Plugins/Json/JsonWriter.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>

namespace
{

// Both benchmarks serialize the same generated scores. ScoreAt computes each entry from its index
// alone, and EngineAnswer and BaselineAnswer each turn those fields into their own library's tree.
// The trees are built before the timed loops, so only the writing to text is measured. A field
// added to one builder must go into the other at the same place, or the two timings stop being
// comparable.
const int kScoreCount = 1000;

struct ScoreFields
{
    std::string category;
    double date;
    std::string formattedValue;
    std::string playerId;
    int64_t rank;
    int64_t value;
    std::string alias;
    bool isFriend;
};

ScoreFields ScoreAt(int i)
{
    // The long long literal makes the subtraction 64-bit. The last score, i = 999, is 5000000000 -
    // 7911081 = 4992088919, still too large for 32 bits.
    int64_t value = 5000000000LL - i * 7919;
    return {"com.example.highscores",
            1300000000.0 + i * 61.5,
            std::to_string(value) + " points",
            "G:" + std::to_string(100000 + i),
            i + 1,
            value,
            "Player \"" + std::to_string(i) + "\" caf\xC3\xA9",
            i % 3 == 0};
}

JsonValue EngineAnswer()
{
    JsonValue answer = JsonValue::Array();
    for (int i = 0; i < kScoreCount; ++i)
    {
        ScoreFields s = ScoreAt(i);
        JsonValue entry = JsonValue::Object();
        entry.AppendMember("category", JsonValue::String(s.category));
        entry.AppendMember("date", JsonValue::Date(s.date));
        entry.AppendMember("formattedValue", JsonValue::String(s.formattedValue));
        entry.AppendMember("playerId", JsonValue::String(s.playerId));
        entry.AppendMember("rank", JsonValue::Integer(s.rank));
        entry.AppendMember("value", JsonValue::Integer(s.value));
        entry.AppendMember("alias", JsonValue::String(s.alias));
        entry.AppendMember("isFriend", JsonValue::Boolean(s.isFriend));
        answer.Append(std::move(entry));
    }
    return answer;
}

nlohmann::ordered_json BaselineAnswer()
{
    nlohmann::ordered_json answer = nlohmann::ordered_json::array();
    for (int i = 0; i < kScoreCount; ++i)
    {
        ScoreFields s = ScoreAt(i);
        // Starts as null and becomes an object at the first keyed assignment.
        nlohmann::ordered_json entry;
        entry["category"] = s.category;
        entry["date"] = s.date;
        entry["formattedValue"] = s.formattedValue;
        entry["playerId"] = s.playerId;
        entry["rank"] = s.rank;
        entry["value"] = s.value;
        entry["alias"] = s.alias;
        entry["isFriend"] = s.isFriend;
        answer.push_back(std::move(entry));
    }
    return answer;
}

void BM_GameServiceWriter(benchmark::State& state)
{
    JsonValue answer = EngineAnswer();
    size_t bytes = 0;
    for (auto _ : state)
    {
        std::string text = StringWithObjectAsJSON(answer);
        // The tree never changes, so each iteration gives the same size and the last one can stand
        // for all.
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_GameServiceWriter);

void BM_Baseline_NlohmannDump(benchmark::State& state)
{
    nlohmann::ordered_json answer = BaselineAnswer();
    size_t bytes = 0;
    for (auto _ : state)
    {
        // dump() without arguments writes compact text and throws on invalid UTF-8, so the alias
        // bytes must stay a valid sequence.
        std::string text = answer.dump();
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_Baseline_NlohmannDump);

} // namespace
