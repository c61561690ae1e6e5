/*
 * Sets the starting values of the built-in shader parameters and ties built-in matrix names to
 * parameter indexes. A name's place in one table is its row number, both for reading the name back
 * and for choosing the entry that binding fills.
 */
#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include <cstring>

namespace
{
// The order must match BuiltinMatrixParamName: "_World2Object" stands at 4, the value of
// kBuiltinMatrixWorldToObject.
const char* const kBuiltinMatrixNames[kBuiltinMatrixNameCount] = {
    "glstate_matrix_mvp",
    "glstate_matrix_modelview0",
    "_Object2World",
    "glstate_matrix_projection",
    "_World2Object",
    "glstate_matrix_transpose_modelview0",
    "glstate_matrix_invtrans_modelview0",
    "glstate_matrix_texture0",
    "glstate_matrix_texture1",
    "glstate_matrix_texture2",
    "glstate_matrix_texture3",
    "glstate_matrix_texture4",
    "glstate_matrix_texture5",
    "glstate_matrix_texture6",
    "glstate_matrix_texture7",
};
} // namespace

BuiltinShaderParams::BuiltinShaderParams()
{
    std::memset(vectors, 0, sizeof(vectors));
    std::memset(matrices, 0, sizeof(matrices));
    // Must follow the memset, which would wipe it: rows 4 to 7 start as (1, 0, 0, 0).
    for (int row = 0; row < kBuiltinLightPositionRowCount; ++row)
        vectors[kBuiltinLightPositionFirstRow + row][0] = 1.0f;
}

const char* GetBuiltinMatrixParamName(int row)
{
    if (row < 0 || row >= kBuiltinMatrixNameCount)
        return nullptr;
    return kBuiltinMatrixNames[row];
}

bool BindBuiltinMatrixParam(BuiltinMatrixParamIndices& table, const char* name, int parameterIndex,
                            uint8_t extra0, uint8_t extra1)
{
    if (name == nullptr)
        return false;
    for (int row = 0; row < kBuiltinMatrixNameCount; ++row)
    {
        if (std::strcmp(name, kBuiltinMatrixNames[row]) != 0)
            continue;
        BuiltinMatrixParamIndex& entry = table.rows[row];
        // The index has to fit a signed 16-bit value; binding the same name again overwrites the
        // row.
        entry.parameterIndex = static_cast<int16_t>(parameterIndex);
        entry.extra[0] = extra0;
        entry.extra[1] = extra1;
        return true;
    }
    return false;
}
