/*
 * Turns shader property names and keywords into integer IDs and back. Init looks a name up in one
 * map; a name not seen before goes through ClassifyNewName, which searches the three built-in
 * tables and otherwise hands out the next ordinary number. GetName goes the other way, by table
 * row for tagged IDs and by a scan of the map for ordinary ones. Both maps are made on first use
 * under one mutex, and after a cleanup the next registration starts afresh.
 */
#include "Runtime/Shaders/ShaderPropertyNames.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace
{
const char* const kNonInitName = "<noninit>";

// The row order is shared with InitializeBuiltinTextures, which lists a texture for each row, and
// with the matching _TexelSize names in the vector table. "gray" and "grey" are separate rows, not
// aliases, so their IDs differ.
const char* const kBuiltinTextureNames[kBuiltinTextureNameCount] = {"white",
                                                                    "black",
                                                                    "red",
                                                                    "gray",
                                                                    "grey",
                                                                    "grayscaleRamp",
                                                                    "greyscaleRamp",
                                                                    "bump",
                                                                    "lightmap",
                                                                    "kestrom_Lightmap",
                                                                    "kestrom_LightmapInd"};

// Names from this row on are only other spellings of earlier rows. A new canonical name has to go
// in before them and raise this count.
const int kBuiltinVectorCanonicalCount = 74;
const char* const kBuiltinVectorNames[] = {
    "kestrom_LightColor0", "kestrom_LightColor1", "kestrom_LightColor2", "kestrom_LightColor3",
    "kestrom_LightPosition0", "kestrom_LightPosition1", "kestrom_LightPosition2", "kestrom_LightPosition3",
    "glstate_light0_spotDirection", "glstate_light1_spotDirection", "glstate_light2_spotDirection",
    "glstate_light3_spotDirection", "kestrom_LightAtten0", "kestrom_LightAtten1", "kestrom_LightAtten2",
    "kestrom_LightAtten3", "glstate_lightmodel_ambient", "_WorldSpaceLightPos0", "_LightColor0",
    "_WorldSpaceCameraPos", "_ProjectionParams", "_ScreenParams", "_ZBufferParams", "_LightPositionRange",
    "kestrom_Ambient", "kestrom_LightmapFade", "_ShadowOffsets0", "_ShadowOffsets1", "_ShadowOffsets2",
    "_ShadowOffsets3", "_LightShadowData", "kestrom_LightShadowBias", "_LightSplitsNear", "_LightSplitsFar",
    "kestrom_ShadowSplitSpheres0", "kestrom_ShadowSplitSpheres1", "kestrom_ShadowSplitSpheres2",
    "kestrom_ShadowSplitSpheres3", "kestrom_ShadowSplitSqRadii", "kestrom_ShadowFadeCenterAndType",
    "kestrom_Scale", "kestrom_SHAr", "kestrom_SHAg", "kestrom_SHAb", "kestrom_SHBr", "kestrom_SHBg",
    "kestrom_SHBb", "kestrom_SHC", "_Time", "_SinTime", "_CosTime", "_PiTime", "kestrom_4LightPosX0",
    "kestrom_4LightPosY0", "kestrom_4LightPosZ0", "kestrom_4LightAtten0", "kestrom_LightmapST",
    "kestrom_FogStart", "kestrom_FogEnd", "kestrom_FogDensity", "kestrom_FogColor", "white_TexelSize",
    "black_TexelSize", "red_TexelSize", "gray_TexelSize", "grey_TexelSize", "grayscaleRamp_TexelSize",
    "greyscaleRamp_TexelSize", "bump_TexelSize", "lightmap_TexelSize", "kestrom_Lightmap_TexelSize",
    "kestrom_LightmapInd_TexelSize", "_LightTextureB0_TexelSize", "_GUIClipTexture_TexelSize",
    // Aliases, rows 74-85.
    "glstate_light0_diffuse", "glstate_light1_diffuse", "glstate_light2_diffuse", "glstate_light3_diffuse",
    "glstate_light0_position", "glstate_light1_position", "glstate_light2_position",
    "glstate_light3_position", "glstate_light0_attenuation", "glstate_light1_attenuation",
    "glstate_light2_attenuation", "glstate_light3_attenuation"};
// One entry per alias, in the order of the aliases above. "glstate_light0_attenuation" is row 82,
// so entry 82 - 74 = 8 gives row 12, "kestrom_LightAtten0".
const int kBuiltinVectorAliasRows[] = {0, 1, 2, 3, 4, 5, 6, 7, 12, 13, 14, 15};

const int kBuiltinMatrixCanonicalCount = 12;
const char* const kBuiltinMatrixNames[] = {
    "_WorldToCamera", "_CameraToWorld", "_World2Shadow", "_World2Shadow1", "_World2Shadow2", "_World2Shadow3",
    "kestrom_LightmapMatrix", "_Projector", "_ProjectorDistance", "_ProjectorClip", "_GUIClipTextureMatrix",
    "_LightMatrix0",
    // Aliases, rows 12-16.
    "kestrom_World2Shadow", "kestrom_World2Shadow0", "kestrom_World2Shadow1", "kestrom_World2Shadow2",
    "kestrom_World2Shadow3"};
// Two spellings lead to row 2. "kestrom_World2Shadow1" is row 14, so entry 14 - 12 = 2 gives row
// 3, "_World2Shadow1".
const int kBuiltinMatrixAliasRows[] = {2, 2, 3, 4, 5};

// The comparison is case-sensitive. aliasRows is read only for rows from canonicalCount on, so the
// texture table, whose count covers every row, can pass null. On a miss outRow keeps its old
// value.
template <size_t N>
bool FindInTable(const char* const (&names)[N], int canonicalCount, const int* aliasRows, const char* name,
                 int* outRow)
{
    for (size_t row = 0; row < N; ++row)
    {
        if (std::strcmp(names[row], name) != 0)
            continue;
        if (outRow)
            *outRow = static_cast<int>(row) < canonicalCount ? static_cast<int>(row)
                                                             : aliasRows[row - canonicalCount];
        return true;
    }
    return false;
}

const char* RowName(const char* const* names, int canonicalCount, int row)
{
    return row >= 0 && row < canonicalCount ? names[row] : kNonInitName;
}

// Guards both maps and the counter (see the header).
std::mutex s_NameMutex;
// Node-based, so the names handed out by GetName stay where they are.
std::map<std::string, int>* s_PropertyNames = nullptr;
// Ordinary IDs must stay below 0x40000000; from there on the tag bits would make them read as
// built-in.
int s_NextOrdinaryID = 0;
std::map<std::string, int>* s_Keywords = nullptr;

// The position in this list is the keyword's index and so its bit: "SPOT" is 0, "SOFTPARTICLES_ON"
// is 15. Reordering the list changes the masks.
const char* const kDefaultKeywords[] = {
    "SPOT",         "DIRECTIONAL",  "DIRECTIONAL_COOKIE",    "POINT",
    "POINT_COOKIE", "SHADOWS_OFF",  "SHADOWS_DEPTH",         "SHADOWS_SCREEN",
    "SHADOWS_CUBE", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE",
    "LIGHTMAP_OFF", "LIGHTMAP_ON",  "VERTEXLIGHT_ON",        "SOFTPARTICLES_ON"};

// Needs s_NameMutex held, as Init does, because it may advance the counter. "white_TexelSize" at
// vector row 61 becomes 0x4000003D; only a name found in no table uses up an ordinary number.
int ClassifyNewName(const char* name)
{
    int row;
    if (FindBuiltinVectorName(name, &row))
        return row | kShaderPropertyBuiltinVector;
    if (FindBuiltinMatrixName(name, &row))
        return row | kShaderPropertyBuiltinMatrix;
    if (FindBuiltinTextureName(name, &row))
        return row | kShaderPropertyBuiltinTexture;
    return s_NextOrdinaryID++;
}
} // namespace

uint32_t g_ShaderKeywords = 0;

bool FindBuiltinVectorName(const char* name, int* outRow)
{
    return FindInTable(kBuiltinVectorNames, kBuiltinVectorCanonicalCount, kBuiltinVectorAliasRows, name,
                       outRow);
}

bool FindBuiltinMatrixName(const char* name, int* outRow)
{
    return FindInTable(kBuiltinMatrixNames, kBuiltinMatrixCanonicalCount, kBuiltinMatrixAliasRows, name,
                       outRow);
}

bool FindBuiltinTextureName(const char* name, int* outRow)
{
    return FindInTable(kBuiltinTextureNames, kBuiltinTextureNameCount, nullptr, name, outRow);
}

const char* GetBuiltinVectorName(int row)
{
    return RowName(kBuiltinVectorNames, kBuiltinVectorCanonicalCount, row);
}

const char* GetBuiltinMatrixName(int row)
{
    return RowName(kBuiltinMatrixNames, kBuiltinMatrixCanonicalCount, row);
}

const char* GetBuiltinTextureName(int row)
{
    return RowName(kBuiltinTextureNames, kBuiltinTextureNameCount, row);
}

void FastPropertyName::Init(const char* name)
{
    std::lock_guard<std::mutex> lock(s_NameMutex);
    if (!s_PropertyNames)
        s_PropertyNames = new std::map<std::string, int>();
    auto found = s_PropertyNames->find(name);
    if (found != s_PropertyNames->end())
    {
        index = found->second;
        return;
    }
    // An alias and its canonical name become two map entries with the same ID.
    index = ClassifyNewName(name);
    s_PropertyNames->emplace(name, index);
}

const char* FastPropertyName::GetName() const
{
    // -1 has both tag bits set and would otherwise be taken for a built-in texture.
    if (index == -1)
        return kNonInitName;
    switch (GetTag())
    {
    case kShaderPropertyBuiltinTexture:
        return GetBuiltinTextureName(BuiltinRow());
    case kShaderPropertyBuiltinVector:
        return GetBuiltinVectorName(BuiltinRow());
    case kShaderPropertyBuiltinMatrix:
        return GetBuiltinMatrixName(BuiltinRow());
    default:
        break;
    }
    // An ordinary ID holds no link to its text, so the map is searched by value, entry by entry.
    std::lock_guard<std::mutex> lock(s_NameMutex);
    if (s_PropertyNames)
    {
        for (const auto& entry : *s_PropertyNames)
        {
            if (entry.second == index)
                return entry.first.c_str();
        }
    }
    return kNonInitName;
}

void CleanupPropertyNameMap()
{
    std::lock_guard<std::mutex> lock(s_NameMutex);
    delete s_PropertyNames;
    s_PropertyNames = nullptr;
    // Numbering restarts, so an ordinary ID kept from before would come to mean whichever name
    // gets that number next. Built-in IDs follow from the tables and come out the same again.
    s_NextOrdinaryID = 0;
}

int ShaderKeywordMap::Create(const char* keyword)
{
    std::lock_guard<std::mutex> lock(s_NameMutex);
    if (!s_Keywords)
    {
        s_Keywords = new std::map<std::string, int>();
        // The size is read before the insertion, so the names get 0 to 15 in list order.
        for (const char* name : kDefaultKeywords)
            s_Keywords->emplace(name, static_cast<int>(s_Keywords->size()));
    }
    auto found = s_Keywords->find(keyword);
    if (found != s_Keywords->end())
        return found->second;
    const int count = static_cast<int>(s_Keywords->size());
    // Storing stops at 31 entries, so the count returned here is 31, while the stored keywords
    // keep 0 to 30 to themselves.
    if (count >= kShaderKeywordMaxStored)
        return count;
    s_Keywords->emplace(keyword, count);
    return count;
}

// The next Create puts the default keywords back first, so they keep their indices. Others are
// numbered anew from 16, and masks built from their old indices no longer fit.
void ShaderKeywordMap::Cleanup()
{
    std::lock_guard<std::mutex> lock(s_NameMutex);
    delete s_Keywords;
    s_Keywords = nullptr;
}
