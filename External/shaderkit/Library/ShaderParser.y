/* The shader language's grammar. An LALR(1) parser over the scanner's
 * tokens; it builds the tree of parse-time objects as productions complete,
 * with the render state of each block on the context's state stack. There
 * are no error productions: the first token nothing accepts stops the parse
 * with "syntax error", and a stack deeper than 10,000 entries with "memory
 * exhausted". Every text and object on the value stack has a destructor, so
 * nothing leaks on either path. */

%define api.pure full
%define api.prefix {shaderkit_}
%define api.token.prefix {TOK_}
%param {ShaderParseContext* context}

%code requires {
#include "External/shaderkit/Library/ParserObjects.h"
#include <cstdint>
struct ShaderParseContext;
}

%code {
#include "External/shaderkit/Library/ShaderLanguage.h"
#include "External/shaderkit/Library/ShaderParseContext.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/Word.h"

#include <cmath>
#include <climits>
#include <cstdlib>
#include <cstring>

using namespace ShaderKit;

namespace
{
int shaderkit_lex(SHADERKIT_STYPE* value, ShaderParseContext* context)
{
    return ShaderScannerNextToken(*context, value);
}

void shaderkit_error(ShaderParseContext* context, const char* message)
{
    context->ReportParseError(message);
}

// Takes over a text the scanner allocated.
std::string Take(char* text)
{
    std::string result(text);
    std::free(text);
    return result;
}

std::string TakeUpper(char* text)
{
    std::string result = Take(text);
    ToUpperInPlace(result);
    return result;
}

int PropertyID(char* name)
{
    FastPropertyName id;
    id.Init(name);
    std::free(name);
    return id.index;
}

// Truncation toward zero; numbers out of the int range (NaN never comes
// from the scanner) clamp to it instead of being undefined.
int Truncate(float number)
{
    if (number >= 2147483647.0f)
        return INT_MAX;
    if (number <= -2147483648.0f)
        return INT_MIN;
    return int(number);
}

ParserState& Top(ShaderParseContext* context)
{
    return context->states.Top();
}

void AddProperty(ShaderParseContext* context, char* name, char* description, int kind, const float (&numbers)[4])
{
    ParserProperty property;
    property.name = Take(name);
    property.description = Take(description);
    property.kind = kind;
    std::memcpy(property.numbers, numbers, sizeof(numbers));
    context->shader->properties.push_back(std::move(property));
}

void AddTextureProperty(ShaderParseContext* context, char* name, char* description, int dimension,
                        char* defaultTexture, ParserTextureDefault* options)
{
    ParserProperty property;
    property.name = Take(name);
    property.description = Take(description);
    property.kind = kParserPropertyTexture;
    if (options != nullptr)
        property.texture = std::move(*options);
    delete options;
    property.texture.defaultTexture = Take(defaultTexture);
    property.texture.dimension = dimension;
    context->shader->properties.push_back(std::move(property));
}

// Pairs already present (inherited or written earlier) keep their values.
void InsertTags(ParserTags& target, ParserTags* pairs)
{
    target.insert(pairs->begin(), pairs->end());
    delete pairs;
}

void SetTag(ParserTags* tags, char* key, char* value)
{
    (*tags)[GetTagID(key)] = GetTagID(value);
    std::free(key);
    std::free(value);
}

void StoreProgramList(ShaderParseContext* context, char* typeText, ParserProgramList* programs)
{
    std::string type = Take(typeText);
    std::unique_ptr<ParserProgramList> list(programs);
    int slot = type == "vp" ? 1 : type == "fp" ? 2 : 0;
    if (slot == 0)
    {
        context->errors.Add("Shader program had errors", context->line, false);
        return;
    }
    if (context->programSlots[slot] != nullptr)
        context->errors.Add("Shader program of type '" + type + "' already exists", context->line, false);
    context->programSlots[slot] = std::move(list);
}

uint32_t CombinerWord(int scale, int first, int operation, int second)
{
    return MakeCombinerWord(uint32_t(scale), uint32_t(first), uint32_t(operation), uint32_t(second));
}

ParserColor* MakeColor(FloatVal r, FloatVal g, FloatVal b, FloatVal a)
{
    ParserColor* color = new ParserColor();
    color->vector.components[0] = r;
    color->vector.components[1] = g;
    color->vector.components[2] = b;
    color->vector.components[3] = a;
    return color;
}
} // namespace
}

/* Only plain words and pointers, so that the stack grows by copying bytes
 * (a C++ build grows it past 200 entries only for a trivial value type). */
%union {
    int integer;
    float number;
    char* text;
    bool flag;
    uint32_t word;
    ShaderKit::FloatVal value;
    struct { float v[4]; } vector;
    ShaderKit::ParserColor* color;
    ShaderKit::ParserTags* tags;
    ShaderKit::ParserChannels* channels;
    ShaderKit::ParserTextureDefault* textureDefault;
    ShaderKit::ParserTexStage* stage;
    std::vector<ShaderKit::ParserTexStage>* stages;
    ShaderKit::ParserProgram* program;
    ShaderKit::ParserProgramList* programs;
    ShaderKit::ParserBasePass* pass;
    ShaderKit::ParserPassList* passes;
    ShaderKit::ParserGrabPass* grabPass;
}

/* Named tokens in this order, so that their codes run 258-328. */
%token SHADER PASS USEPASS GRABPASS MATRIX ZTEST ALPHATEST CULL BLEND COLORMASK SEPARATESPECULAR COMBINE ONE
%token LERP DOT3 DOT3RGBA SETTEXTURE SUBSHADER TEXGEN LIGHTMAPMODE COLOR CONSTANTCOLOR LIGHTING ALPHATOMASK
%token MATERIAL AMBIENT DIFFUSE SPECULAR EMISSION SHININESS PROPERTIES FLOAT RANGE VECTOR COLORMATERIAL ZWRITE
%token QUAD DOUBLE BINDCHANNELS BIND TAGS FOG OFFSET NAME KEYWORDS PROGRAM CATEGORY FALLBACK DEPENDENCY LOD
%token SUBPROGRAM CONSTBUFFER BINDCB DENSITY MODE ON OFF
%token <text> IDENTIFIER STRING BRACKET_NAME
%token <number> NUMBER
%token <integer> CULL_MODE BLEND_FACTOR COMPARE_FUNC TEXGEN_MODE COLOR_MASK CHANNEL FOG_MODE COMBINER_SOURCE
%token <integer> TEXTURE_DIMENSION COLOR_MATERIAL_MODE

%type <value> value
%type <vector> vector
%type <color> color
%type <flag> on_off
%type <integer> combine_source combine_op combine_scale
%type <word> combine_expr keyword_list
%type <tags> tag_list
%type <channels> binding_list
%type <textureDefault> texture_options
%type <stage> stage stage_items
%type <stages> stage_list
%type <program> subprogram_items
%type <programs> subprogram_list
%type <pass> pass
%type <passes> pass_list
%type <grabPass> grab_options

%destructor { std::free($$); } <text>
%destructor { delete $$; } <color> <tags> <channels> <textureDefault> <stage> <stages> <program> <programs>
%destructor { delete $$; } <pass> <passes> <grabPass>

%%

shader
    : SHADER STRING
        {
            // The string stays on the stack until the rule completes.
            context->shader->name = Take($2);
            $2 = nullptr;
        }
      '{' properties shader_items '}'
    ;

properties
    : %empty
    | PROPERTIES '{' property_list '}'
    ;

property_list
    : %empty
    | property_list property
    ;

property
    : IDENTIFIER '(' STRING ',' COLOR ')' '=' vector
        { AddProperty(context, $1, $3, kParserPropertyColor, $8.v); }
    | IDENTIFIER '(' STRING ',' FLOAT ')' '=' vector
        { AddProperty(context, $1, $3, kParserPropertyVector, $8.v); }
    | IDENTIFIER '(' STRING ',' VECTOR ')' '=' vector
        { AddProperty(context, $1, $3, kParserPropertyVector, $8.v); }
    | IDENTIFIER '(' STRING ',' FLOAT ')' '=' NUMBER
        { AddProperty(context, $1, $3, kParserPropertyFloat, {$8, 0, 0, 0}); }
    | IDENTIFIER '(' STRING ',' RANGE '(' NUMBER ',' NUMBER ')' ')' '=' NUMBER
        { AddProperty(context, $1, $3, kParserPropertyRange, {$13, $7, $9, 0}); }
    | IDENTIFIER '(' STRING ',' TEXTURE_DIMENSION ')' '=' STRING
        { AddTextureProperty(context, $1, $3, $5, $8, nullptr); }
    | IDENTIFIER '(' STRING ',' TEXTURE_DIMENSION ')' '=' STRING '{' texture_options '}'
        { AddTextureProperty(context, $1, $3, $5, $8, $10); }
    ;

vector
    : '(' NUMBER ',' NUMBER ',' NUMBER ',' NUMBER ')' { $$ = {{$2, $4, $6, $8}}; }
    | '(' NUMBER ',' NUMBER ',' NUMBER ')'            { $$ = {{$2, $4, $6, 1.0f}}; }
    ;

texture_options
    : %empty                                    { $$ = new ParserTextureDefault(); }
    | texture_options TEXTURE_DIMENSION         { $$ = $1; $$->dimension = $2; }
    | texture_options TEXGEN TEXGEN_MODE        { $$ = $1; $$->texGenMode = $3; }
    | texture_options MATRIX BRACKET_NAME       { $$ = $1; $$->matrixName = Take($3); }
    | texture_options LIGHTMAPMODE              { $$ = $1; }
    ;

shader_items
    : %empty
    | shader_items category
    | shader_items subshader
    | shader_items fallback_item
    ;

category
    : CATEGORY '{' { context->states.Push(); } state_list shader_items '}' { context->states.Pop(); }
    ;

subshader
    : SUBSHADER '{' { context->states.Push(); } pass_list '}'
        {
            std::unique_ptr<ParserSubShader> subShader(new ParserSubShader());
            subShader->passes = std::move(*$4);
            delete $4;
            subShader->tags = Top(context).tags;
            subShader->lod = Top(context).lod;
            context->shader->subShaders.push_back(std::move(subShader));
            context->states.Pop();
        }
    ;

fallback_item
    : FALLBACK STRING                   { context->shader->fallbackName = Take($2); }
    | FALLBACK STRING ',' NUMBER        { context->shader->fallbackName = Take($2); }
    | FALLBACK OFF                      { context->shader->fallbackOff = true; }
    | DEPENDENCY STRING '=' STRING      { context->shader->dependencies.emplace_back(Take($2), Take($4)); }
    ;

pass_list
    : state_list pass               { $$ = new ParserPassList(); $$->emplace_back($2); }
    | pass_list state_list pass     { $$ = $1; $$->emplace_back($3); }
    ;

pass
    : PASS '{'
        {
            context->states.Push();
            for (auto& slot : context->programSlots)
                slot.reset();
        }
      state_list stage_list '}'
        {
            ParserPass* pass = new ParserPass();
            pass->state = Top(context);
            for (int slot = 0; slot < 3; ++slot)
                pass->programs[slot] = std::move(context->programSlots[slot]);
            pass->textureStages = std::move(*$5);
            delete $5;
            context->states.Pop();
            $$ = pass;
        }
    | GRABPASS '{' grab_options '}'     { $$ = $3; }
    | USEPASS STRING                    { $$ = new ParserUsePass(Take($2)); }
    ;

grab_options
    : %empty                                { $$ = new ParserGrabPass(); }
    | grab_options TAGS '{' tag_list '}'    { $$ = $1; InsertTags($$->tags, $4); }
    | grab_options NAME STRING              { $$ = $1; $$->name = TakeUpper($3); }
    | grab_options STRING                   { $$ = $1; $$->textureName = Take($2); }
    ;

state_list
    : %empty
    | state_list state
    ;

state
    : LOD NUMBER                    { Top(context).lod = Truncate($2); }
    | NAME STRING                   { Top(context).name = TakeUpper($2); }
    | TAGS '{' tag_list '}'         { InsertTags(Top(context).tags, $3); }
    | BINDCHANNELS '{' binding_list '}'
        {
            Top(context).channels.MergeFrom(*$3);
            delete $3;
        }
    | MATERIAL '{' { context->states.Push(); } material_list '}'
        {
            ParserState block = Top(context);
            context->states.Pop();
            Top(context).CopyMaterialFrom(block);
        }
    | FOG '{' { context->states.Push(); } fog_list '}'
        {
            ParserState block = Top(context);
            context->states.Pop();
            Top(context).CopyFogFrom(block);
        }
    | COLOR color                   { Top(context).color = $2->vector; delete $2; }
    | LIGHTING on_off               { Top(context).lighting = $2; }
    | ALPHATOMASK on_off            { Top(context).alphaToMask = $2; }
    | ZTEST COMPARE_FUNC            { Top(context).zTest = $2; }
    | ZTEST OFF                     { Top(context).zTest = 0; }
    | ZWRITE on_off                 { Top(context).zWrite = $2; }
    | COLORMATERIAL COLOR_MATERIAL_MODE { Top(context).colorMaterial = $2; }
    | COLORMASK COLOR_MASK          { Top(context).colorMask = $2; }
    | ALPHATEST COMPARE_FUNC value  { Top(context).alphaTest = $2; Top(context).alphaRef = $3; }
    | ALPHATEST OFF                 { Top(context).alphaTest = 0; }
    | CULL CULL_MODE                { Top(context).cull = $2; }
    | CULL OFF                      { Top(context).cull = 0; }
    | BLEND BLEND_FACTOR BLEND_FACTOR ',' BLEND_FACTOR BLEND_FACTOR
        {
            ParserState& state = Top(context);
            state.srcBlend = $2;
            state.dstBlend = $3;
            state.srcBlendAlpha = $5;
            state.dstBlendAlpha = $6;
        }
    | BLEND BLEND_FACTOR BLEND_FACTOR
        {
            ParserState& state = Top(context);
            state.srcBlend = state.srcBlendAlpha = $2;
            state.dstBlend = state.dstBlendAlpha = $3;
        }
    | BLEND OFF
        {
            ParserState& state = Top(context);
            state.srcBlend = state.srcBlendAlpha = 1;
            state.dstBlend = state.dstBlendAlpha = 0;
        }
    | SEPARATESPECULAR on_off       { Top(context).separateSpecular = $2; }
    | OFFSET NUMBER ',' NUMBER      { Top(context).offsetFactor = $2; Top(context).offsetUnits = $4; }
    | PROGRAM STRING '{' subprogram_list '}' { StoreProgramList(context, $2, $4); }
    ;

on_off
    : ON    { $$ = true; }
    | OFF   { $$ = false; }
    ;

value
    : NUMBER        { $$ = FloatVal::Literal($1); }
    | BRACKET_NAME  { $$ = FloatVal::Property(PropertyID($1)); }
    ;

color
    : '(' value ',' value ',' value ',' value ')'   { $$ = MakeColor($2, $4, $6, $8); }
    | '(' value ',' value ',' value ')'             { $$ = MakeColor($2, $4, $6, FloatVal::Literal(1.0f)); }
    | BRACKET_NAME
        {
            $$ = new ParserColor();
            $$->nameText = $1;
            $$->vector.vectorPropertyId = PropertyID($1);
        }
    ;

tag_list
    : %empty                                { $$ = new ParserTags(); }
    | tag_list IDENTIFIER '=' IDENTIFIER    { $$ = $1; SetTag($$, $2, $4); }
    | tag_list STRING '=' STRING            { $$ = $1; SetTag($$, $2, $4); }
    ;

binding_list
    : BIND STRING ',' CHANNEL
        {
            $$ = new ParserChannels();
            $$->Bind(ShaderChannelFromName($2), $4, true, context->errors);
            std::free($2);
        }
    | binding_list BIND STRING ',' CHANNEL
        {
            $$ = $1;
            $$->Bind(ShaderChannelFromName($3), $5, true, context->errors);
            std::free($3);
        }
    ;

material_list
    : %empty
    | material_list AMBIENT color       { Top(context).ambient = $3->vector; delete $3; }
    | material_list DIFFUSE color       { Top(context).diffuse = $3->vector; delete $3; }
    | material_list SPECULAR color      { Top(context).specular = $3->vector; delete $3; }
    | material_list EMISSION color      { Top(context).emission = $3->vector; delete $3; }
    | material_list SHININESS value     { Top(context).shininess = $3; }
    ;

fog_list
    : %empty
    | fog_list COLOR color              { Top(context).fogColor = $3->vector; delete $3; }
    | fog_list MODE FOG_MODE            { Top(context).fogMode = $3; }
    | fog_list DENSITY value            { Top(context).fogDensity = $3; }
    | fog_list RANGE value ',' value    { Top(context).fogStart = $3; Top(context).fogEnd = $5; }
    ;

stage_list
    : %empty                { $$ = new std::vector<ParserTexStage>(); }
    | stage_list stage      { $$ = $1; $$->push_back(*$2); delete $2; }
    ;

stage
    : SETTEXTURE BRACKET_NAME
        {
            $$ = new ParserTexStage();
            $$->textureProperty = PropertyID($2);
        }
    | SETTEXTURE BRACKET_NAME '{' stage_items '}'
        {
            $$ = $4;
            $$->textureProperty = PropertyID($2);
        }
    ;

stage_items
    : %empty                                { $$ = new ParserTexStage(); }
    | stage_items CONSTANTCOLOR color
        {
            $$ = $1;
            $$->constantColor = $3->vector;
            $$->hasConstantColor = true;
            delete $3;
        }
    | stage_items COMBINE combine_expr      { $$ = $1; $$->colorCombiner = $$->alphaCombiner = $3; }
    | stage_items COMBINE combine_expr ',' combine_expr
        {
            $$ = $1;
            $$->colorCombiner = $3;
            // The alpha combiner's sources read their alpha channel.
            $$->alphaCombiner = $5 | 0x00040004u;
        }
    | stage_items MATRIX BRACKET_NAME       { $$ = $1; $$->matrixProperty = PropertyID($3); }
    ;

combine_expr
    : combine_source combine_scale
        { $$ = CombinerWord($2, $1, 0, 0); }
    | combine_source combine_op combine_source combine_scale
        { $$ = CombinerWord($4, $1, $2, $3); }
    | combine_source '*' combine_source combine_scale
        { $$ = CombinerWord($4, $1, 1, $3); }
    | combine_source '*' combine_source '+' combine_source combine_scale
        { $$ = CombinerWord($6, $1, 0xA0 | $3, $5); }
    | combine_source '*' combine_source '+' '-' combine_source combine_scale
        { $$ = CombinerWord($7, $1, 0xC0 | $3, $6); }
    | combine_source '*' combine_source '-' combine_source combine_scale
        { $$ = CombinerWord($6, $1, 0xE0 | $3, $5); }
    ;

combine_source
    : COMBINER_SOURCE           { $$ = $1; }
    | ONE '-' COMBINER_SOURCE   { $$ = $3 + 8; }
    ;

combine_op
    : '+'                           { $$ = 2; }
    | '+' '-'                       { $$ = 3; }
    | '-'                           { $$ = 4; }
    | DOT3                          { $$ = 6; }
    | DOT3RGBA                      { $$ = 7; }
    | LERP '(' COMBINER_SOURCE ')'  { $$ = 0x80 + $3; }
    ;

combine_scale
    : %empty    { $$ = 1; }
    | DOUBLE    { $$ = 2; }
    | QUAD      { $$ = 4; }
    ;

subprogram_list
    : %empty    { $$ = new ParserProgramList(); }
    | subprogram_list SUBPROGRAM STRING '{'
        {
            context->skipSubProgram = SubProgramPlatformMismatch($3, context->rendererKind);
            std::free($3);
            $3 = nullptr;
        }
      subprogram_items '}'
        {
            $$ = $1;
            if ($6 != nullptr)
                $$->emplace_back($6);
            context->skipSubProgram = false;
        }
    | subprogram_list SUBPROGRAM '{' subprogram_items '}'
        {
            $$ = $1;
            if ($4 != nullptr)
                $$->emplace_back($4);
            context->skipSubProgram = false;
        }
    ;

subprogram_items
    : %empty    { $$ = context->skipSubProgram ? nullptr : new ParserProgram(); }
    | subprogram_items STRING
        {
            $$ = $1;
            std::string text = Take($2);
            if ($$ != nullptr)
                $$->text = std::move(text);
        }
    | subprogram_items BIND STRING CHANNEL
        {
            $$ = $1;
            if ($$ != nullptr)
                $$->channels.Bind(ShaderChannelFromName($3), $4, false, context->errors);
            std::free($3);
        }
    | subprogram_items FLOAT NUMBER BRACKET_NAME
        {
            $$ = $1;
            std::string name = Take($4);
            if ($$ != nullptr)
                $$->AddVectorParam(name, Truncate($3), 1);
        }
    | subprogram_items VECTOR NUMBER BRACKET_NAME
        {
            $$ = $1;
            std::string name = Take($4);
            if ($$ != nullptr)
                $$->AddVectorParam(name, Truncate($3), 4);
        }
    | subprogram_items MATRIX NUMBER BRACKET_NAME
        {
            $$ = $1;
            std::string name = Take($4);
            if ($$ != nullptr)
                $$->AddMatrixParam(name, Truncate($3), 4);
        }
    | subprogram_items MATRIX NUMBER BRACKET_NAME NUMBER
        {
            $$ = $1;
            std::string name = Take($4);
            if ($$ != nullptr)
                $$->AddMatrixParam(name, Truncate($3), Truncate($5));
        }
    | subprogram_items SETTEXTURE NUMBER BRACKET_NAME TEXTURE_DIMENSION
        {
            $$ = $1;
            std::string name = Take($4);
            if ($$ != nullptr)
                $$->AddTextureParam(name, Truncate($3), $5);
        }
    | subprogram_items SETTEXTURE BRACKET_NAME TEXTURE_DIMENSION
        {
            $$ = $1;
            std::string name = Take($3);
            if ($$ != nullptr)
                $$->AddTextureParam(name, int($$->textureParams.size()), $4);
        }
    | subprogram_items KEYWORDS '{' keyword_list '}'
        {
            $$ = $1;
            if ($$ != nullptr)
                $$->keywordMask = $4;
        }
    | subprogram_items CONSTBUFFER STRING NUMBER
        {
            $$ = $1;
            std::string name = Take($3);
            if ($$ != nullptr)
            {
                $$->constantBuffers.emplace_back();
                $$->constantBuffers.back().name = name;
                $$->constantBuffers.back().size = Truncate($4);
            }
        }
    | subprogram_items BINDCB STRING NUMBER
        {
            $$ = $1;
            std::string name = Take($3);
            if ($$ != nullptr)
                $$->bufferBindings.emplace_back(name, Truncate($4));
        }
    ;

keyword_list
    : %empty                    { $$ = 0; }
    | keyword_list STRING
        {
            $$ = $1 | ShaderKeywordBit(ShaderKeywordMap::Create($2));
            std::free($2);
        }
    ;

%%

#define SHADER_TOKEN_CHECK(name, grammarName) \
    static_assert(int(kShaderToken##name) == int(TOK_##grammarName), "token codes of scanner and grammar differ");
SHADER_TOKEN_LIST(SHADER_TOKEN_CHECK)
#undef SHADER_TOKEN_CHECK
static_assert(TOK_COLOR_MATERIAL_MODE == 328, "the named tokens run 258-328");
