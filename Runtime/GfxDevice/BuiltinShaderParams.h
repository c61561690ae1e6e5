#pragma once
// Values shaders read by built-in names: the engine writes lights, fog,
// time, shadows, projectors and lightmaps here, and property lookups of a
// built-in name read from here. Indexed like the built-in vector and matrix
// name tables of the shader property names.

#include <cstdint>

enum
{
    kBuiltinVectorParamCount = 74,
    kBuiltinMatrixParamCount = 12,
    kBuiltinLightPositionFirstRow = 4, // rows 4-7 hold the four light positions
    kBuiltinLightPositionRowCount = 4,
};

struct BuiltinShaderParams
{
    BuiltinShaderParams();

    float vectors[kBuiltinVectorParamCount][4];
    float matrices[kBuiltinMatrixParamCount][16];
};

// Matrices a GPU program may bind by built-in name ("glstate_matrix_mvp",
// ..., "glstate_matrix_texture7").
enum BuiltinMatrixParamName
{
    kBuiltinMatrixMVP = 0,
    kBuiltinMatrixModelView,
    kBuiltinMatrixObjectToWorld,
    kBuiltinMatrixProjection,
    kBuiltinMatrixWorldToObject,
    kBuiltinMatrixTransposeModelView,
    kBuiltinMatrixInvTransModelView,
    kBuiltinMatrixTexture0,
    kBuiltinMatrixNameCount = kBuiltinMatrixTexture0 + 8
};

struct BuiltinMatrixParamIndex
{
    int16_t parameterIndex = -1;
    uint8_t extra[2] = {0, 0};
};

struct BuiltinMatrixParamIndices
{
    BuiltinMatrixParamIndex rows[kBuiltinMatrixNameCount];
};

const char* GetBuiltinMatrixParamName(int row);

// When name is a built-in matrix name, records the parameter index and the
// two bytes in its row and returns true.
bool BindBuiltinMatrixParam(BuiltinMatrixParamIndices& table, const char* name, int parameterIndex,
                            uint8_t extra0, uint8_t extra1);
