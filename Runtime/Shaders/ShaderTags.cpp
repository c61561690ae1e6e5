/*
 * Maps tag texts to IDs and back through a map and a vector that must grow and be cleared
 * together.
 */
#include "Runtime/Shaders/ShaderTags.h"

#include "Runtime/Utilities/Word.h"

#include <map>
#include <string>
#include <vector>

namespace ShaderKit
{
namespace
{
struct CaseInsensitiveLess
{
    bool operator()(const std::string& a, const std::string& b) const { return StrICmp(a.c_str(), b.c_str()) < 0; }
};

std::map<std::string, int, CaseInsensitiveLess> s_TagIDs;
// By ID: the first spelling registered.
std::vector<std::string> s_TagNames;
} // namespace

int GetTagID(const char* text)
{
    // The candidate ID is the current name count, which is also where push_back puts the text; a
    // known text keeps its old ID.
    auto inserted = s_TagIDs.insert({text, int(s_TagNames.size())});
    if (inserted.second)
        s_TagNames.push_back(text);
    return inserted.first->second;
}

const char* GetTagName(int id)
{
    if (id < 0 || id >= int(s_TagNames.size()))
        return "<unknown tag>";
    return s_TagNames[id].c_str();
}

void ClearTagNames()
{
    s_TagIDs.clear();
    s_TagNames.clear();
}

} // namespace ShaderKit
