/*
 * Sets up the parse-time shader objects and holds the operations that must change several of their
 * fields together. Accepted channel bindings and merges both end in Set, which writes the target
 * array and its two bit masks in one place. Material and fog values are copied between states as
 * whole groups, and program parameters go either to the program or to its newest constant buffer.
 */
#include "External/shaderkit/Library/ParserObjects.h"

#include "Runtime/Shaders/ShaderErrors.h"

#include <cstdio>

namespace ShaderKit
{

// FloatVal has no default member values, so the loop is what gives the components defined
// contents; -1 says that no single property supplies the whole vector.
VectorVal::VectorVal() : vectorPropertyId(-1)
{
    for (FloatVal& component : components)
        component = FloatVal::Literal(0.0f);
}

VectorVal VectorVal::Literal(float x, float y, float z, float w)
{
    VectorVal vector;
    vector.components[0].value = x;
    vector.components[1].value = y;
    vector.components[2].value = z;
    vector.components[3].value = w;
    return vector;
}

ParserChannels::ParserChannels()
{
    for (int& source : targets)
        source = -1;
}

bool ParserChannels::IsValidBinding(int source, int target)
{
    if (target >= 13 && target <= 28)
        return true; // generic attributes take anything
    switch (source)
    {
    case 0: return target == 1;
    case 1: return target == 3;
    case 2: return target == 2;
    case 3:
    case 4:
    case 5: return target >= 4 && target <= 12;
    default: return false;
    }
}

void ParserChannels::Bind(int source, int target, bool validate, ShaderErrors& errors)
{
    if (validate && !IsValidBinding(source, target))
    {
        // The fixed text takes 30 characters and each int at most 11, so 52 and the terminator fit
        // in 64.
        char message[64];
        std::snprintf(message, sizeof(message), "Invalid channel binding (%d to %d)", source, target);
        errors.Add(message, 0, false);
        return;
    }
    Set(source, target);
}

void ParserChannels::MergeFrom(const ParserChannels& other)
{
    for (int target = 0; target < kTargetCount; ++target)
    {
        // Unbound targets are skipped so that they don't wipe a binding already here; where both
        // sets bind a target, the one from other wins.
        if (other.targets[target] != -1)
            Set(other.targets[target], target);
    }
}

void ParserChannels::Set(int source, int target)
{
    // Targets come from the scanner's channel tokens (1-28) or another set.
    if (target < 0 || target >= kTargetCount)
        return;
    targets[target] = source;
    // A mask bit only for numbers below 32 taken as unsigned bytes: an
    // unknown source (-1) sets no source bit.
    if (uint8_t(target) < 32)
        targetMask |= 1u << uint8_t(target);
    // Source 1 on target 3 adds 0x2 here and 0x8 to targetMask.
    if (uint8_t(source) < 32)
        sourceMask |= 1u << uint8_t(source);
}

void ParserState::CopyMaterialFrom(const ParserState& other)
{
    ambient = other.ambient;
    diffuse = other.diffuse;
    specular = other.specular;
    emission = other.emission;
    shininess = other.shininess;
}

void ParserState::CopyFogFrom(const ParserState& other)
{
    fogColor = other.fogColor;
    fogMode = other.fogMode;
    fogDensity = other.fogDensity;
    fogStart = other.fogStart;
    fogEnd = other.fogEnd;
}

ParserState MakeRootParserState()
{
    ParserState state;
    FastPropertyName name;
    name.Init("kestrom_FogStart");
    state.fogStart = FloatVal::Property(name.index);
    name.Init("kestrom_FogEnd");
    state.fogEnd = FloatVal::Property(name.index);
    name.Init("kestrom_FogDensity");
    state.fogDensity = FloatVal::Property(name.index);
    name.Init("kestrom_FogColor");
    // One property supplies the whole colour, so its id goes on the vector and not on the
    // components.
    state.fogColor.vectorPropertyId = name.index;
    return state;
}

ParserProgram::ParserProgram()
{
    vectorParams.reserve(8);
    matrixParams.reserve(4);
    textureParams.reserve(4);
}

void ParserProgram::AddVectorParam(const std::string& name, int index, int components)
{
    // The newest buffer takes the parameter, so a buffer has to be added before its own
    // parameters; without one, the program's list gets it.
    std::vector<ParserProgramParam>& params =
        constantBuffers.empty() ? vectorParams : constantBuffers.back().vectorParams;
    params.push_back({name, index, components});
}

void ParserProgram::AddMatrixParam(const std::string& name, int index, int rows)
{
    std::vector<ParserProgramParam>& params =
        constantBuffers.empty() ? matrixParams : constantBuffers.back().matrixParams;
    params.push_back({name, index, rows});
}

void ParserProgram::AddTextureParam(const std::string& name, int unit, int dimension)
{
    textureParams.push_back({name, unit, dimension});
}

} // namespace ShaderKit
