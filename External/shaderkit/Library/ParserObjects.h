#pragma once
// The parse-time objects of the shader language: what the grammar builds
// from shader text before the conversion turns it into runtime shaders. One
// ParserShader owns the whole tree (properties, subshaders, their passes,
// each pass's state, stages and programs); texts are owned copies.

#include "Runtime/Shaders/ShaderPropertyNames.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class ShaderErrors;

namespace ShaderKit
{

// A float that is a literal or the value of a float property. A plain
// aggregate, so that the grammar's value stack can hold it.
struct FloatVal
{
    float value;
    int propertyId; // -1: the literal value; else the property, and value is 0

    static FloatVal Literal(float value) { return {value, -1}; }
    static FloatVal Property(int id) { return {0.0f, id}; }
};

// Four components, or a whole vector read from one property.
struct VectorVal
{
    FloatVal components[4];
    int vectorPropertyId;

    VectorVal();
    static VectorVal Literal(float x, float y, float z, float w);
};

struct ParserColor
{
    std::string nameText; // the bracket name when written as one
    VectorVal vector;
};

// Channel bindings as written: 29 targets (1 vertex, 2 colour, 3 normal,
// 4 all texture coordinates, 5-12 texture coordinates 0-7, 13-28 generic
// attributes), each a source vertex channel or -1.
struct ParserChannels
{
    enum
    {
        kTargetCount = 29
    };
    int targets[kTargetCount];
    uint32_t targetMask = 0;
    uint32_t sourceMask = 0;

    ParserChannels();
    // With validate, an invalid pair is reported ("Invalid channel binding
    // (source to target)", line 0) and nothing changes.
    void Bind(int source, int target, bool validate, ShaderErrors& errors);
    // Every bound target of other, without validation.
    void MergeFrom(const ParserChannels& other);
    static bool IsValidBinding(int source, int target);

private:
    void Set(int source, int target);
};

typedef std::map<int, int> ParserTags; // tag ID -> tag ID

// The render state of a block; inner blocks start from a copy of it.
struct ParserState
{
    std::string name;
    int zTest = 4;
    int alphaTest = 0;
    FloatVal alphaRef = FloatVal::Literal(0.0f);
    FloatVal shininess = FloatVal::Literal(0.0f);
    int cull = 2;
    bool zWrite = true;
    bool lighting = false;
    bool alphaToMask = false;
    int srcBlend = 1;
    int dstBlend = 0;
    int srcBlendAlpha = 1;
    int dstBlendAlpha = 0;
    int colorMask = 15;
    VectorVal color = VectorVal::Literal(0, 0, 0, 1);
    VectorVal diffuse = VectorVal::Literal(0, 0, 0, 1);
    VectorVal ambient = VectorVal::Literal(0, 0, 0, 1);
    VectorVal specular = VectorVal::Literal(0, 0, 0, 1);
    VectorVal emission = VectorVal::Literal(0, 0, 0, 1);
    bool separateSpecular = false;
    FloatVal fogStart = FloatVal::Literal(0.0f);
    FloatVal fogEnd = FloatVal::Literal(0.0f);
    FloatVal fogDensity = FloatVal::Literal(0.0f);
    VectorVal fogColor;
    int fogMode = -1;
    float offsetFactor = 0.0f;
    float offsetUnits = 0.0f;
    int colorMaterial = 0;
    ParserChannels channels;
    ParserTags tags;
    int lod = 0;

    void CopyMaterialFrom(const ParserState& other);
    void CopyFogFrom(const ParserState& other);
};

// The state a parse starts from: the defaults above, with the fog values
// bound to the global fog properties.
ParserState MakeRootParserState();

struct ParserTextureDefault
{
    std::string matrixName;
    std::string defaultTexture;
    int dimension = 5;
    int texGenMode = 0;
};

enum ParserPropertyKind
{
    kParserPropertyColor = 0,
    kParserPropertyVector = 1,
    kParserPropertyFloat = 2,
    kParserPropertyRange = 3,
    kParserPropertyTexture = 4,
};

struct ParserProperty
{
    std::string name;
    std::string description;
    int kind = kParserPropertyFloat;
    float numbers[4] = {0, 0, 0, 0};
    ParserTextureDefault texture;
};

// A combiner word: (scale << 24) | (first source << 16) | (operation << 8) | second source.
inline uint32_t MakeCombinerWord(uint32_t scale, uint32_t first, uint32_t operation, uint32_t second)
{
    return (scale << 24) | (first << 16) | (operation << 8) | second;
}

struct ParserTexStage
{
    int textureProperty = -1;
    int matrixProperty = -1;
    uint32_t colorCombiner = MakeCombinerWord(1, 1, 0, 0); // the texture
    uint32_t alphaCombiner = MakeCombinerWord(1, 5, 0, 4); // the texture's alpha
    VectorVal constantColor = VectorVal::Literal(0, 0, 0, 0);
    bool hasConstantColor = false;
};

struct ParserProgramParam
{
    std::string name;
    int index;
    int size; // components, rows or texture dimension
};

struct ParserConstantBuffer
{
    std::string name;
    std::vector<ParserProgramParam> matrixParams;
    std::vector<ParserProgramParam> vectorParams;
    int size = 0;
};

struct ParserProgram
{
    std::string text;
    ParserChannels channels;
    uint32_t keywordMask = 0;
    std::vector<ParserProgramParam> vectorParams;
    std::vector<ParserProgramParam> matrixParams;
    std::vector<ParserProgramParam> textureParams;
    std::vector<ParserConstantBuffer> constantBuffers;
    std::vector<std::pair<std::string, int>> bufferBindings;

    ParserProgram();
    // Into the last constant buffer once one exists.
    void AddVectorParam(const std::string& name, int index, int components);
    void AddMatrixParam(const std::string& name, int index, int rows);
    void AddTextureParam(const std::string& name, int unit, int dimension);
};

typedef std::vector<std::unique_ptr<ParserProgram>> ParserProgramList;

enum ParserPassType
{
    kParserPassNormal = 0,
    kParserPassUse = 1,
    kParserPassGrab = 2,
};

// The consumer switches on type; no other virtual operation.
struct ParserBasePass
{
    explicit ParserBasePass(int passType) : type(passType) {}
    virtual ~ParserBasePass() = default;

    int type;
};

struct ParserPass : ParserBasePass
{
    ParserPass() : ParserBasePass(kParserPassNormal) {}

    ParserState state;
    std::vector<ParserTexStage> textureStages;
    // Slot 1 the "vp" list, slot 2 the "fp" list; slot 0 stays empty.
    std::unique_ptr<ParserProgramList> programs[3];
};

struct ParserUsePass : ParserBasePass
{
    explicit ParserUsePass(std::string path) : ParserBasePass(kParserPassUse), passPath(std::move(path)) {}

    std::string passPath;
};

struct ParserGrabPass : ParserBasePass
{
    ParserGrabPass() : ParserBasePass(kParserPassGrab) {}

    std::string name; // upper case
    std::string textureName;
    ParserTags tags;
};

typedef std::vector<std::unique_ptr<ParserBasePass>> ParserPassList;

struct ParserSubShader
{
    ParserPassList passes;
    ParserTags tags;
    int lod = 0;
};

struct ParserShader
{
    std::vector<ParserProperty> properties;
    std::vector<std::unique_ptr<ParserSubShader>> subShaders;
    std::string name;
    std::string fallbackName;
    std::vector<std::pair<std::string, std::string>> dependencies;
    bool fallbackOff = false;
};

} // namespace ShaderKit

// The block nesting of render states. The bottom entry belongs to the
// caller; every entry above it is a copy owned here.
class ParserStateStack
{
public:
    explicit ParserStateStack(ShaderKit::ParserState& bottom) : m_Bottom(bottom) {}

    ShaderKit::ParserState& Top() { return m_Above.empty() ? m_Bottom : *m_Above.back(); }
    void Push() { m_Above.push_back(std::make_unique<ShaderKit::ParserState>(Top())); }
    // The bottom entry is never removed.
    void Pop()
    {
        if (!m_Above.empty())
            m_Above.pop_back();
    }
    size_t GetDepth() const { return m_Above.size() + 1; }

private:
    ShaderKit::ParserState& m_Bottom;
    std::vector<std::unique_ptr<ShaderKit::ParserState>> m_Above;
};
