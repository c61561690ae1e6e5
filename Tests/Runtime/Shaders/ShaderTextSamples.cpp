/*
 * Supplies shader text and the results expected from it as constant data, with no code that runs.
 * One long text exercises the grammar as a whole, the lexer table pins down how a snippet splits
 * into tokens, and the error table pins down which messages a whole shader produces. The last two
 * tables overlap on purpose: a token that changes with its context in the lexer table is what
 * makes a similar shader fail in the error table. Including the header matters, because its extern
 * declarations give these const arrays external linkage; otherwise they would be local to this
 * file.
 */
#include "Tests/Runtime/Shaders/ShaderTextSamples.h"

// The adjacent literals join into one string, and the \n that ends each piece keeps the line count
// of the shader text in step with the rows here. Where a program string contains \\n, the shader
// text holds a backslash and an n, not a line break, so such a string stays on one line. Order
// matters to the grammar: within the first Pass the render states come before the SetTexture
// blocks, and the Category's own states come before its SubShader. A state moved behind those
// would turn this text into one of the error cases below.
const char kFullShaderText[] =
    "// Every construct of the shader language.\n"
    "Shader \"Samples/Full\" {\n"
    "Properties {\n"
    "    _Color (\"Main Color\", Color) = (1, 0.5, 0.25, 1)\n"
    "    _Shininess (\"Shininess\", Range (0.01, 1)) = 0.7\n"
    "    _Cutoff (\"Alpha cutoff\", Float) = 0.5\n"
    "    _Scale (\"Scale\", Vector) = (1, 1, 1)\n"
    "    _MainTex (\"Base (RGB)\", 2D) = \"white\" { TexGen SphereMap }\n"
    "    _Cube (\"Reflection\", Cube) = \"\" { TexGen CubeReflect Matrix [_Rot] LightmapMode }\n"
    "}\n"
    "/* Nested /* comments */ are skipped. */\n"
    "Category {\n"
    "    Tags { \"Queue\" = \"Transparent\" \"IgnoreProjector\" = \"True\" }\n"
    "    Blend SrcAlpha OneMinusSrcAlpha\n"
    "    Fog { Mode Exp2 Color (0, 0, 0, 0) Density 0.1 Range 1, [_FogEnd] }\n"
    "    SubShader {\n"
    "        LOD 200\n"
    "        Material { Diffuse [_Color] Ambient (1, 1, 1) Specular (1, 1, 1, 1) Emission (0, 0, 0) Shininess [_Shininess] }\n"
    "        BindChannels { Bind \"Vertex\", vertex Bind \"texcoord\", texcoord0 Bind \"normal\", normal }\n"
    "        Pass {\n"
    "            Name \"Base\"\n"
    "            Tags { LightMode = Vertex }\n"
    "            Lighting On SeparateSpecular On ZWrite Off ZTest LEqual Cull Back\n"
    "            AlphaTest Greater [_Cutoff] AlphaToMask Off ColorMask RGB Offset -1, -1\n"
    "            ColorMaterial AmbientAndDiffuse Color (1, 1, 1, 1)\n"
    "            Program \"vp\" {\n"
    "                SubProgram \"opengl \" { Keywords { \"FOG_EXP2\" } Bind \"vertex\" Vertex \"!!ARBvp1.0\" }\n"
    "                SubProgram \"gles \" { Keywords { \"FOG_EXP2\" } Bind \"vertex\" Vertex Bind \"color\" Color\n"
    "                    Matrix 0 [glstate_matrix_mvp] Vector 4 [_Color] Float 5 [_Shininess] ConstBuffer \"cb\" 32\n"
    "                    Vector 0 [_Scale] BindCB \"cb\" 0 SetTexture 0 [_MainTex] 2D \"!!GLES\\n#ifdef VERTEX\\n\" }\n"
    "            }\n"
    "            Program \"fp\" { SubProgram { SetTexture [_MainTex] 2D \"!!GLES\" } }\n"
    "            SetTexture [_MainTex] { ConstantColor [_Color] combine texture * primary double, texture * constant }\n"
    "            SetTexture [_Cube] { Matrix [_Rot] combine texture lerp(texture) previous, one - previous alpha }\n"
    "            SetTexture [_MainTex] { combine texture * primary + previous quad }\n"
    "            SetTexture [_MainTex] { combine texture +- primary, texture dot3rgba previous }\n"
    "        }\n"
    "        ZWrite On\n"
    "        Pass { Blend Off Cull Off ZTest Off AlphaTest Off Fog { Mode Off } SetTexture [_MainTex] }\n"
    "        GrabPass { Name \"grab\" Tags { \"GrabTag\" = \"On\" } \"_GrabTexture\" }\n"
    "        UsePass \"Samples/Other/BASE\"\n"
    "    }\n"
    "}\n"
    "#warning Checked by the tests\n"
    "SubShader { Tags { \"ForceSupported\" = \"True\" } Pass { Blend One One, Zero SrcAlpha } }\n"
    "Dependency \"Base\" = \"Samples/Base\"\n"
    "Fallback \"Samples/Fallback\", 1\n"
    "}\n";

const ShaderLexerCase kShaderLexerCases[] = {
    // Keywords in any case; the longer identifier wins over a keyword prefix.
    {"ZWRITE off", "ZWRITE OFF", ""},
    {"zwrite OFF True", "ZWRITE OFF ON", ""},
    {"Offset OffsetX", "OFFSET IDENTIFIER:OffsetX", ""},
    {"Blend SrcAlpha OneMinusSrcAlpha", "BLEND BLEND_FACTOR:5 BLEND_FACTOR:10", ""},
    {"Blend ConstantColor OneMinusConstantAlpha", "BLEND BLEND_FACTOR:1 BLEND_FACTOR:0", ""},
    // CompareValue: only its words; anything else leaves the mode as it is.
    {"ZTest True", "ZTEST COMPARE_FUNC:4", ""},
    {"ZTest Off Less", "ZTEST OFF IDENTIFIER:Less", ""},
    {"ZTest foo Less", "ZTEST IDENTIFIER:foo COMPARE_FUNC:2", ""},
    // ColorMaskValue: one contiguous run of R, G, B, A and 0.
    {"ColorMask RGB", "COLORMASK COLOR_MASK:14", ""},
    {"ColorMask 0", "COLORMASK COLOR_MASK:0", ""},
    {"ColorMask 01", "COLORMASK NUMBER:1", ""},
    {"ColorMask Off", "COLORMASK IDENTIFIER:Off", ""},
    {"ColorMask R G", "COLORMASK COLOR_MASK:8 IDENTIFIER:G", ""},
    {"colormask rgba", "COLORMASK COLOR_MASK:15", ""},
    // Numbers, names and strings.
    {"12 -3. 0.25 -.5 1.5e3 - 1 +2", "NUMBER:12 NUMBER:-3 NUMBER:0.25 NUMBER:-0.5 NUMBER:1.5 IDENTIFIER:e3 '-' NUMBER:1 '+' NUMBER:2", ""},
    {"2Dx 2 3D", "TEXTURE_DIMENSION:2 IDENTIFIER:x NUMBER:2 TEXTURE_DIMENSION:3", ""},
    {"[_MainTex] [a b] [] [9a] a#b", "BRACKET_NAME:_MainTex '[' IDENTIFIER:a IDENTIFIER:b ']' '[' ']' '[' NUMBER:9 IDENTIFIER:a ']' IDENTIFIER:a#b", ""},
    {"\"a\nb\" Pass", "STRING:a\nb@2 PASS@2", ""},
    {"\"a\\\" Pass", "STRING:a\\ PASS", ""},
    {"\"open Pass", "'\"' IDENTIFIER:open PASS", ""},
    // Line breaks: each two-byte pair counts once.
    {"a\r\nb\n\rc\rd\ne\n\n f", "IDENTIFIER:a IDENTIFIER:b@2 IDENTIFIER:c@3 IDENTIFIER:d@4 IDENTIFIER:e@5 IDENTIFIER:f@7", ""},
    {"// note\rPass // more\nPass", "PASS@2 PASS@3", ""},
    // Block comments nest and count their lines; the byte after a '*' run or a '/' is dropped.
    {"/* a /* b */ c */ Pass", "PASS", ""},
    {"/* x\r\n y\n */ Pass", "PASS@3", ""},
    {"/*\r\r*/Pass", "PASS@3", ""},
    {"/* *\n */ Pass", "PASS", ""},
    {"Pass /* a /* b */", "PASS", "Parse error: Block comment not closed (EOF in comment)@1"},
    // #LINE: the directive's own line break is not counted; INT_MAX at most.
    {"#LINE 42\nPass", "PASS@42", ""},
    {"#line  4 2\nPass\nPass", "PASS@42 PASS@43", ""},
    {"#LINE 1234567890123456789012345678901234567890\nPass", "PASS@2147483647", ""},
    {"#LINE 2147483647\nPass\n\"\n\" Pass", "PASS@2147483647 STRING:\n@2147483647 PASS@2147483647", ""},
    {"#LINE\nPass", "PASS@0", ""},
    {"Pass #LINE 12", "PASS", "Parse error: EOF in #LINE directive@1"},
    {"#LINEx", "IDENTIFIER:#LINEx", ""},
    // Message directives.
    {"Pass\n#warning Check this\nPass", "PASS PASS@2", "warning Check this@2"},
    {"#error  bad thing\r\nPass", "PASS@2", "bad thing@1"},
    {"Pass #warning\nPass", "PASS", "Parse error: #warning not terminated@1"},
    {"#error no end", "", "Parse error: #error not terminated@1"},
    // TextureBlock: combiner words, alpha sources with exactly one space.
    {"SetTexture [_T] { combine texture * previous alpha }",
     "SETTEXTURE BRACKET_NAME:_T '{' COMBINE COMBINER_SOURCE:1 '*' COMBINER_SOURCE:4 '}'", ""},
    {"SetTexture [_T] { combine previous  alpha Color } Color",
     "SETTEXTURE BRACKET_NAME:_T '{' COMBINE COMBINER_SOURCE:0 IDENTIFIER:alpha IDENTIFIER:Color '}' COLOR", ""},
    {"SetTexture [_T] { One - Constant Alpha Lerp(texture) Dot3rgba Quad }",
     "SETTEXTURE BRACKET_NAME:_T '{' ONE '-' COMBINER_SOURCE:6 LERP '(' COMBINER_SOURCE:1 ')' DOT3RGBA QUAD '}'", ""},
    // A texture property without an option block stays in TextureBlock.
    {"_M (\"B\", 2D) = \"white\" _C (\"T\", Color) _F (\"F\", Float)",
     "IDENTIFIER:_M '(' STRING:B ',' TEXTURE_DIMENSION:2 ')' '=' STRING:white IDENTIFIER:_C '(' STRING:T ',' "
     "IDENTIFIER:Color ')' IDENTIFIER:_F '(' STRING:F ',' FLOAT ')'", ""},
    {"_M (\"B\", Rect) = \"white\" {} _C (\"T\", Color)",
     "IDENTIFIER:_M '(' STRING:B ',' TEXTURE_DIMENSION:2 ')' '=' STRING:white '{' '}' IDENTIFIER:_C '(' STRING:T "
     "',' COLOR ')'", ""},
    {"Cube { TexGen CubeReflect Matrix [_M] }",
     "TEXTURE_DIMENSION:4 '{' TEXGEN TEXGEN_MODE:4 MATRIX BRACKET_NAME:_M '}'", ""},
    // BindTarget: channel names, "Color" among them.
    {"Bind \"texcoord\", TexCoord0", "BIND STRING:texcoord ',' CHANNEL:5", ""},
    {"Bind \"color\", Color Color", "BIND STRING:color ',' CHANNEL:2 COLOR", ""},
    {"Bind \"a\", attr15 Bind \"b\", Attr16 TexCoord8", "BIND STRING:a ',' CHANNEL:28 BIND STRING:b ',' IDENTIFIER:Attr16 IDENTIFIER:TexCoord8", ""},
    // FogBlock and ColorMaterialValue.
    {"Fog { Mode Exp2 Color (1) Range 0 } Mode", "FOG '{' MODE FOG_MODE:3 COLOR '(' NUMBER:1 ')' RANGE NUMBER:0 '}' IDENTIFIER:Mode", ""},
    {"ColorMaterial\nAmbientAndDiffuse Pass", "COLORMATERIAL COLOR_MATERIAL_MODE:2 PASS", ""},
    {"ColorMaterial x{ Emission", "COLORMATERIAL COLOR_MATERIAL_MODE:1", ""},
    // A byte of 128 or more ends the input, as does a zero byte.
    {"Pass \xC8 Pass", "PASS", ""},
};

const ShaderErrorCase kShaderErrorCases[] = {
    {"Shader \"S\" { SubShader { Tags { Queue = \"Transparent\" } Pass { } } }", "Parse error: syntax error@1"},
    {"Shader \"S\" {\nSubShader { Pass {\nSetTexture [_A] { combine texture }\nLighting On } } }",
     "Parse error: syntax error@4"},
    {"Shader \"S\" { SubShader { Pass { } }\n\n", "Parse error: syntax error@3"},
    {"Shader \"S\" { SubShader { } }", "Parse error: syntax error@1"},
    {"Shader \"S\" { Category { SubShader { Pass { } } ZWrite Off } }", "Parse error: syntax error@1"},
    {"Shader \"S\" { SubShader { Pass { } } Properties { } }", "Parse error: syntax error@1"},
    {"Shader \"S\" { Properties { _T (\"T\", 2D) = \"white\"\n_C (\"C\", Color) = (1,1,1,1) } }",
     "Parse error: syntax error@2"},
    {"Shader \"S\" {\n#LINE 100\nSubShader { Pass { ZWrite Maybe } } }", "Parse error: syntax error@100"},
    {"Shader \"S\" { SubShader { Pass { } } } \xC8", ""},
    {"Shader \"S\" { SubShader { Pass { } } \xC8 }", "Parse error: syntax error@1"},
    {"Shader \"S\" { /* open", "Parse error: Block comment not closed (EOF in comment)@1; Parse error: syntax error@1"},
    {"Shader \"S\" {\n#error stop here\nSubShader { Pass { } } }", "stop here@2"},
};

// The sizes are taken here because the header declares both arrays without a bound, so sizeof
// would not compile for its users. A row added to a table is counted without a further edit.
const size_t kShaderLexerCaseCount = sizeof(kShaderLexerCases) / sizeof(kShaderLexerCases[0]);
const size_t kShaderErrorCaseCount = sizeof(kShaderErrorCases) / sizeof(kShaderErrorCases[0]);
