// The credits roll over the game host: seventeen entries built from two text
// prefabs of a monospace font, stacked by their rendered heights, scrolling
// up, and left on the first touch after two seconds.

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Serialize/TextAsset.h"
#include "Tests/Managed/Game/Host/GameTestHost.h"

namespace
{

// Printable ASCII, every glyph 8 x 10 pixels with an advance of 10, on a
// 100 x 100 page; line height 12.
std::string MonospaceFont()
{
    std::string text = "info face=\"Mono\" size=-10 bold=0\n"
                       "common lineHeight=12 base=8 scaleW=100 scaleH=100 pages=1 packed=0\n"
                       "page id=0 file=\"mono.png\"\n"
                       "chars count=95\n";
    char line[160];
    for (int id = 32; id <= 126; ++id)
    {
        int cell = id - 32;
        std::snprintf(line, sizeof(line),
                      "char id=%d x=%d y=%d width=8 height=10 xoffset=1 yoffset=2 xadvance=10 page=0 chnl=15\n", id,
                      (cell % 10) * 10, (cell / 10) * 10);
        text += line;
    }
    return text + "kernings count=0\n";
}

struct CreditsEntry
{
    float y = 0.0f;
    float height = 0.0f;
    std::string texts;
};

class Credits : public GameTest
{
protected:
    void Start()
    {
        TextAsset* font = m_Made.Produce<TextAsset>();
        ASSERT_TRUE(font->SetScriptText(MonospaceFont()));
        FastPropertyName page;
        page.Init("_MainTex");
        Material* material = m_Made.Produce<Material>();
        material->GetSavedProperties().m_TexEnvs[SerializedPropertyName(page)] = KestromTexEnv();
        void* arguments[] = {ObjectToMonoObject(font), ObjectToMonoObject(material)};
        Call("CreditsChecks", "PlaceRoll", arguments);
        StepFrame();
        Call("CreditsChecks", "TrackColumn");
    }

    std::vector<CreditsEntry> Entries()
    {
        std::istringstream lines(MonoStringToCpp(reinterpret_cast<MonoString*>(Call("CreditsChecks", "Entries"))));
        std::vector<CreditsEntry> entries;
        for (std::string line; std::getline(lines, line);)
        {
            std::istringstream fields(line);
            CreditsEntry entry;
            fields >> entry.y >> entry.height;
            std::getline(fields >> std::ws, entry.texts);
            entries.push_back(entry);
        }
        return entries;
    }

    void SetOption(int value)
    {
        void* arguments[] = {&value};
        Call("OptionChecks", "SetOption", arguments);
    }

    std::string Transition() { return MonoStringToCpp(reinterpret_cast<MonoString*>(Call("CreditsChecks", "Transition"))); }

    bool Leaving() { return *static_cast<bool*>(mono_object_unbox(Call("CreditsChecks", "Leaving"))); }

    float ColumnY() { return *static_cast<float*>(mono_object_unbox(Call("CreditsChecks", "ColumnY"))); }

    static constexpr float kGap = 0.5f;
};

void ExpectStackedByHeightPlusGap(const std::vector<CreditsEntry>& entries, float gap)
{
    for (size_t i = 1; i < entries.size(); ++i)
        EXPECT_NEAR(entries[i - 1].y - entries[i - 1].height - gap, entries[i].y, 1e-4f) << "entry " << i;
}

TEST_F(Credits, SeventeenEntriesStackTopDownByTheirHeightsAndTheGap)
{
    Start();
    std::vector<CreditsEntry> entries = Entries();
    ASSERT_EQ(17u, entries.size());
    EXPECT_EQ(0.0f, entries[0].y);
    ExpectStackedByHeightPlusGap(entries, kGap);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_GT(entries[i].height, 0.0f) << "entry " << i;
    // The empty last line still takes its gap.
    EXPECT_EQ("/", entries[16].texts);
    EXPECT_EQ(0.0f, entries[16].height);
    // A section holds its title, then its names; the shared name is in three.
    EXPECT_EQ(8, std::count(entries[13].texts.begin(), entries[13].texts.end(), '/')) << entries[13].texts;
    int shared = 0;
    for (const CreditsEntry& entry : entries)
        shared += entry.texts.find("Mira Tallow") != std::string::npos ? 1 : 0;
    EXPECT_EQ(3, shared);
}

TEST_F(Credits, TheOptionChoosesEachTextAtStartOnly)
{
    SetOption(1);
    Start();
    std::vector<CreditsEntry> entries = Entries();
    ASSERT_EQ(17u, entries.size());
    EXPECT_EQ("The end/", entries[16].texts);
    EXPECT_GT(entries[16].height, 0.0f);
    ExpectStackedByHeightPlusGap(entries, kGap);
    std::string first = entries[1].texts;
    SetOption(0);
    StepFrames(3);
    EXPECT_EQ(first, Entries()[1].texts);
}

TEST_F(Credits, TheColumnScrollsUpAtItsSpeed)
{
    Start();
    float start = ColumnY();
    StepFrames(30);
    EXPECT_NEAR(start + 3.0f, ColumnY(), 1e-3f);
}

std::string CreditsTouchLine(int frame, const char* phase)
{
    return "{\"frame\": " + std::to_string(frame) + ", \"touch\": {\"id\": 1, \"phase\": \"" + phase +
           "\", \"position\": [100, 100]}}\n";
}

// A touch in the first two seconds is ignored; a finger held from 1 s
// leaves at 2 s, once. The roll starts in frame 1.
TEST_F(Credits, ATouchLeavesOnlyAfterTwoSecondsAndOnce)
{
    ASSERT_TRUE(ReplayInput(CreditsTouchLine(10, "began") + CreditsTouchLine(20, "ended") +
                            CreditsTouchLine(31, "began") + CreditsTouchLine(100, "ended")));
    Start();
    StepFrames(57); // 1.93 s after the start
    EXPECT_FALSE(Leaving()) << "left before 2 s";
    EXPECT_EQ("none", Transition());
    StepFrames(6); // 2.1 s, within the frames the held finger takes to reach the roll
    EXPECT_TRUE(Leaving());
    std::string leaving = Transition();
    EXPECT_EQ("Scene C", leaving.substr(0, leaving.rfind(' ')));
    float y = ColumnY();
    StepFrames(5);
    EXPECT_EQ(leaving, Transition()) << "a second exit";
    EXPECT_GT(ColumnY(), y) << "the column stopped while leaving";
}

} // namespace
