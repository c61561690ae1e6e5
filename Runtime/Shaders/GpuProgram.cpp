/*
 * Sorts program texts by their first characters and hands out a null program for each.
 * CreateGpuProgram enters a text into the cache before judging it, so a repeated text finds its
 * entry and returns before anything is counted or reported. The cache and the counter are shared
 * by all callers and are reset together.
 */
#include "Runtime/Shaders/GpuProgram.h"

#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <map>

namespace ShaderKit
{
namespace
{
const char* const kProgramBeginnings[] = {
    "!!ARBvp1.0", "3.0-!!ARBvp1.0", "!!ARBfp1.0", "3.0-!!ARBfp1.0", "!!GLSL",  "!!GLES",   "!!ATIfs1.0",
    "vs_1_1",     "vs_2_0",         "vs_3_0",     "ps_2_0",         "ps_3_0",  "vs_dx11",  "ps_dx11",
    "vs_360",     "ps_360",         "sce_vp_rsx", "sce_fp_rsx",     "agal_vs", "agal_ps",
};

bool BeginsWith(const std::string& text, const char* prefix)
{
    // A text shorter than the prefix compares unequal, so no length check is needed.
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

bool HasRecognisedBeginning(const std::string& text)
{
    return std::any_of(std::begin(kProgramBeginnings), std::end(kProgramBeginnings),
                       [&text](const char* prefix) { return BeginsWith(text, prefix); });
}

// Program text -> device program (never made on this device).
std::map<std::string, void*> s_ProgramCache;
int s_TextsCreated = 0;
} // namespace

bool CanCreateProgramFromText(const std::string& text)
{
    if (BeginsWith(text, "!!ATIfs1.0"))
        PrintfConsole("@TODO: found ATIfs1.0 shader; those are not supported anymore\n");
    return !HasRecognisedBeginning(text);
}

void* CreateGpuProgram(const std::string& text, ShaderErrors& errors)
{
    const auto inserted = s_ProgramCache.emplace(text, nullptr);
    if (!inserted.second)
        return inserted.first->second;
    ++s_TextsCreated;
    if (HasRecognisedBeginning(text))
        return nullptr;
    // This marker text is only logged; the two cases below also go into errors, an unknown text
    // quoted by at most its first 10 characters.
    if (text == "!!error")
        PrintfConsole("Shader had programs with errors, disabling subshader\n");
    else if (text.empty())
        errors.Add("Empty program string", -1, false);
    else
        errors.Add(FormatString("Unrecognized program string: %s ...", text.substr(0, 10).c_str()), -1, false);
    return nullptr;
}

int GetGpuProgramTextsCreated()
{
    return s_TextsCreated;
}

void ClearGpuProgramCache()
{
    // After this a text seen before counts as new, and is reported again if it is not recognised.
    s_ProgramCache.clear();
    s_TextsCreated = 0;
}

} // namespace ShaderKit
