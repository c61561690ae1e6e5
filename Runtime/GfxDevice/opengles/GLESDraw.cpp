/*
 * Computes the extent of the primitives that a draw issues by walking its elements as the GL would
 * and adding each triangle or line to a DrawExtent. Other modes, empty draws and unusable
 * positions give a default extent.
 */
#include "Runtime/GfxDevice/opengles/GLESDraw.h"

#include <cstring>

namespace
{
// Reads vertex element of the draw into point; false past the positions.
bool ReadPosition(const GLESDraw& draw, const GLESPositions& positions, int64_t element, float point[3])
{
    const uint32_t vertex = draw.indices != nullptr ? draw.indices[element] : uint32_t(element);
    if (vertex >= positions.count)
        return false;
    // Set before the copy: two components leave z at 0, three overwrite it.
    point[2] = 0;
    std::memcpy(point, positions.base + size_t(vertex) * positions.stride, sizeof(float) * positions.components);
    return true;
}
} // namespace

DrawExtent MeasureDrawExtent(const GLESDraw& draw, const GLESPositions& positions)
{
    DrawExtent extent;
    if (positions.base == nullptr || positions.components < 2 || positions.components > 3 || draw.IsEmpty())
        return extent;
    float corners[3][3];
    switch (draw.mode)
    {
    case GL_TRIANGLES:
    case GL_TRIANGLE_STRIP:
    {
        // A strip's triangles overlap by two vertices; a list's do not.
        const int64_t step = draw.mode == GL_TRIANGLES ? 3 : 1;
        // Five elements give one triangle as a list (first = 0) and three as a strip (first = 0,
        // 1, 2), matching IssuedPrimitives. A primitive with one unreadable corner is skipped
        // whole.
        for (int64_t first = 0; first + 2 < draw.count; first += step)
        {
            if (ReadPosition(draw, positions, first, corners[0]) &&
                ReadPosition(draw, positions, first + 1, corners[1]) &&
                ReadPosition(draw, positions, first + 2, corners[2]))
                extent.AddTriangle(corners[0], corners[1], corners[2]);
        }
        break;
    }
    case GL_LINES:
        for (int64_t first = 0; first + 1 < draw.count; first += 2)
        {
            if (ReadPosition(draw, positions, first, corners[0]) &&
                ReadPosition(draw, positions, first + 1, corners[1]))
                extent.AddLine(corners[0], corners[1]);
        }
        break;
    default:
        break;
    }
    return extent;
}
