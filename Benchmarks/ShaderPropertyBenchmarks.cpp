// The per-pass lookups of shader properties, one call each: a vector and a
// texture environment found in the material's sheet, found only in the
// global sheet, and a tagged built-in name; against a plain std::map find of
// one integer key in a map the size of the sheet's.

#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace
{
const int kSheetVectors = 24;
const int kSheetTextures = 6;

FastPropertyName Name(const std::string& name)
{
    FastPropertyName id;
    id.Init(name.c_str());
    return id;
}

// A material's sheet of typical size, and a global sheet with values of its own.
struct Sheets
{
    Sheets()
    {
        ShaderKit::InitShaderKit();
        for (int i = 0; i < kSheetVectors; ++i)
            material.SetVector(Name("_Vector" + std::to_string(i)), 1, 2, 3, 4);
        for (int i = 0; i < kSheetTextures; ++i)
            AssignHandle(material, Name("_Tex" + std::to_string(i)), 10 + i);
        ShaderKit::g_GlobalProperties->SetVector(Name("_GlobalVector"), 5, 6, 7, 8);
        AssignHandle(*ShaderKit::g_GlobalProperties, Name("_GrabTexture"), 3);
        GetBuiltinTexEnv(0).AssignTexture(1, 2, nullptr, nullptr);
    }
    static void AssignHandle(ShaderKit::PropertySheet& sheet, FastPropertyName id, int handle)
    {
        ShaderKit::TexEnvProperty& property = sheet.GetOrCreateTextureProperty(id);
        property.texEnv->AssignTexture(handle, 2, nullptr, property.scaleOffset);
    }

    ShaderKit::PropertySheet material;
};

Sheets& GetSheets()
{
    static Sheets s_Sheets;
    return s_Sheets;
}

void BM_StdMapFindBaseline(benchmark::State& state)
{
    std::map<int, ShaderKit::ShaderVector> map;
    for (int i = 0; i < kSheetVectors + 2 * kSheetTextures; ++i)
        map[i] = {{1, 2, 3, 4}};
    int key = kSheetVectors / 2;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(key);
        auto found = map.find(key);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_StdMapFindBaseline);

void BM_GetVector(benchmark::State& state, const char* name)
{
    Sheets& sheets = GetSheets();
    int id = Name(name).index;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(id);
        ShaderKit::ShaderVector value = ShaderKit::PropertySheet::GetVector(&sheets.material, id);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK_CAPTURE(BM_GetVector, InSheet, "_Vector12");
BENCHMARK_CAPTURE(BM_GetVector, GlobalFallback, "_GlobalVector");
BENCHMARK_CAPTURE(BM_GetVector, TaggedBuiltin, "_Time");

void BM_GetTexEnv(benchmark::State& state, const char* name)
{
    Sheets& sheets = GetSheets();
    int id = Name(name).index;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(id);
        ShaderKit::TexEnv* env = ShaderKit::PropertySheet::GetTexEnv(&sheets.material, id, 2);
        benchmark::DoNotOptimize(env);
    }
}
BENCHMARK_CAPTURE(BM_GetTexEnv, InSheet, "_Tex3");
BENCHMARK_CAPTURE(BM_GetTexEnv, GlobalFallback, "_GrabTexture");
BENCHMARK_CAPTURE(BM_GetTexEnv, TaggedBuiltin, "white");
} // namespace
