#pragma once
// Shader property names and keywords. A property name is turned once into a
// 32-bit ID and every later lookup compares integers. Names the engine feeds
// every frame are tagged in the top two bits and index the device's built-in
// parameter block; all others are numbered in order of first use.
//
// Registration may happen on the loading thread while the main thread
// registers its own names, so the name map, its counter and the keyword map
// share one mutex. Lookups by ID never touch the maps, except the name of an
// ordinary ID (messages only).

#include <cstdint>

enum
{
    kShaderPropertyBuiltinVector = 0x40000000,
    kShaderPropertyBuiltinMatrix = static_cast<int>(0x80000000u),
    kShaderPropertyBuiltinTexture = static_cast<int>(0xC0000000u),
    kShaderPropertyTagMask = static_cast<int>(0xC0000000u),
    kShaderPropertyRowMask = 0x3FFFFFFF,

    kBuiltinTextureNameCount = 11,
    kShaderKeywordMaxStored = 31,
};

struct FastPropertyName
{
    int index = -1;

    FastPropertyName() = default;
    explicit FastPropertyName(int id) : index(id) {}

    // The same name always yields the same ID.
    void Init(const char* name);
    // Valid until the ShaderKit cleanup; "<noninit>" for -1 and for an
    // ordinary ID never handed out. A built-in alias reads as its canonical name.
    const char* GetName() const;

    bool IsBuiltin() const { return static_cast<uint32_t>(index) >= 0x40000000u; }
    int GetTag() const { return index & kShaderPropertyTagMask; }
    bool IsBuiltinVector() const { return GetTag() == kShaderPropertyBuiltinVector; }
    bool IsBuiltinMatrix() const { return GetTag() == kShaderPropertyBuiltinMatrix; }
    bool IsBuiltinTexture() const { return GetTag() == kShaderPropertyBuiltinTexture; }
    int BuiltinRow() const { return index & kShaderPropertyRowMask; }

    bool operator==(FastPropertyName other) const { return index == other.index; }
    bool operator!=(FastPropertyName other) const { return index != other.index; }
    bool operator<(FastPropertyName other) const { return index < other.index; }
};

// Search one built-in table in row order (aliases included); on a hit the
// canonical row goes to outRow when it is given.
bool FindBuiltinVectorName(const char* name, int* outRow = nullptr);
bool FindBuiltinMatrixName(const char* name, int* outRow = nullptr);
bool FindBuiltinTextureName(const char* name, int* outRow = nullptr);
const char* GetBuiltinVectorName(int row);
const char* GetBuiltinMatrixName(int row);
const char* GetBuiltinTextureName(int row);

// Frees the name map; IDs handed out so far must not be used after it.
void CleanupPropertyNameMap();

// Keywords of shader variants as bits of a 32-bit mask. The 16 keywords the
// engine switches have fixed indices 0-15; at most 31 are stored, and every
// further keyword yields 31, sharing its bit.
namespace ShaderKeywordMap
{
int Create(const char* keyword);
void Cleanup();
} // namespace ShaderKeywordMap

inline uint32_t ShaderKeywordBit(int index)
{
    return index >= 0 && index < 32 ? 1u << index : 0u;
}

// The keywords enabled for the current rendering situation.
extern uint32_t g_ShaderKeywords;
inline void EnableShaderKeyword(int index)
{
    g_ShaderKeywords |= ShaderKeywordBit(index);
}
inline void DisableShaderKeyword(int index)
{
    g_ShaderKeywords &= ~ShaderKeywordBit(index);
}
