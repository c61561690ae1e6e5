#pragma once
// The replay program of a fuzz target (built with KESTROM_FUZZ_REPLAY_MAIN):
// it runs the target's entry point over the files and folders it is given;
// with no arguments over the target's seeds and seeded mutations of them
// (the ctest smoke run); "--write-seeds <folder>" writes the seeds as a
// corpus for the libFuzzer program. Every input is judged by the cost
// oracle (FuzzCost.h); a run with a cost finding fails.

#include <cstdint>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Utilities/File.h"
#include "Tests/Fuzz/FuzzCost.h"

typedef std::vector<uint8_t> FuzzInput;

struct FuzzTarget
{
    int (*testOneInput)(const uint8_t* data, size_t size);
    std::vector<FuzzInput> (*makeSeeds)();
    int mutantsPerSeed;
    uint32_t randomSeed;
    // Valid inputs too costly to mutate a few hundred times in the smoke run
    // (large flat pictures), replayed once each: the oracle must pass them.
    std::vector<FuzzInput> (*makeWholeSeeds)() = nullptr;
};

// One to four flipped bits, random bytes, cuts or runs of 0x00 / 0xFF.
inline void MutateFuzzInput(FuzzInput& input, std::mt19937& random)
{
    std::uniform_int_distribution<int> kind(0, 3);
    int mutations = 1 + int(random() % 4);
    for (int m = 0; m < mutations && !input.empty(); ++m)
    {
        size_t at = random() % input.size();
        switch (kind(random))
        {
        case 0: input[at] ^= uint8_t(1u << (random() % 8)); break;
        case 1: input[at] = uint8_t(random()); break;
        case 2: input.resize(at); break;
        default:
            for (size_t i = 0; i < 4 && at + i < input.size(); ++i)
                input[at + i] = (random() & 1) ? 0xFF : 0x00;
            break;
        }
    }
}

// The inputs fuzzing once crashed on, kept as files in folder, join the seeds.
inline void AppendKeptInputs(std::vector<FuzzInput>& seeds, const std::string& folder)
{
    std::set<std::string> paths;
    GetFolderContentsAtPath(folder, paths);
    for (const std::string& path : paths)
    {
        std::string bytes;
        if (!IsDirectoryCreated(path) && ReadStringFromFile(&bytes, path))
            seeds.push_back(FuzzInput(bytes.begin(), bytes.end()));
    }
}

// Inputs replayed and cost findings among them.
struct FuzzReplayCount
{
    int inputs = 0;
    int costFindings = 0;

    void Run(const FuzzTarget& target, const FuzzInput& input)
    {
        ++inputs;
        if (!RunWithinFuzzCost(target.testOneInput, input.data(), input.size()))
            ++costFindings;
    }
    int Report() const
    {
        std::printf("%d inputs replayed, %d cost findings\n", inputs, costFindings);
        return costFindings > 0 ? 1 : 0;
    }
};

inline void ReplayFuzzPath(const FuzzTarget& target, const std::string& path, FuzzReplayCount& count)
{
    std::set<std::string> contents;
    if (IsDirectoryCreated(path) && GetFolderContentsAtPath(path, contents))
    {
        for (const std::string& child : contents)
            ReplayFuzzPath(target, child, count);
        return;
    }
    std::string bytes;
    if (!ReadStringFromFile(&bytes, path))
    {
        std::fprintf(stderr, "Could not read %s\n", path.c_str());
        return;
    }
    count.Run(target, FuzzInput(bytes.begin(), bytes.end()));
}

inline int RunFuzzReplay(const FuzzTarget& target, int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--write-seeds")
    {
        CreateDirectoryRecursive(argv[2]);
        std::vector<FuzzInput> seeds = target.makeSeeds();
        if (target.makeWholeSeeds != nullptr)
            for (FuzzInput& seed : target.makeWholeSeeds())
                seeds.push_back(std::move(seed));
        for (size_t i = 0; i < seeds.size(); ++i)
            WriteBytesToFile(seeds[i].data(), seeds[i].size(), std::string(argv[2]) + "/seed" + std::to_string(i));
        std::printf("%zu seeds written\n", seeds.size());
        return 0;
    }
    FuzzReplayCount count;
    if (argc > 1)
    {
        for (int i = 1; i < argc; ++i)
            ReplayFuzzPath(target, argv[i], count);
        return count.Report();
    }

    // Smoke run: every seed, then seeded mutations of them.
    std::mt19937 random(target.randomSeed);
    std::vector<FuzzInput> seeds = target.makeSeeds();
    for (const FuzzInput& seed : seeds)
    {
        count.Run(target, seed);
        for (int i = 0; i < target.mutantsPerSeed; ++i)
        {
            FuzzInput mutant = seed;
            MutateFuzzInput(mutant, random);
            count.Run(target, mutant);
        }
    }
    if (target.makeWholeSeeds != nullptr)
        for (const FuzzInput& seed : target.makeWholeSeeds())
            count.Run(target, seed);
    return seeds.empty() ? 1 : count.Report();
}
