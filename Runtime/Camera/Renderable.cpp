/*
 * Holds the queue-ordered map as a function-local static, built on first use, of pointers it never
 * deletes.
 */
#include "Runtime/Camera/Renderable.h"

RenderableMap& GetRenderables()
{
    static RenderableMap s_Renderables;
    return s_Renderables;
}

void AddRenderable(int queue, Renderable& renderable)
{
    GetRenderables().insert(RenderableMap::value_type(queue, &renderable));
}

void RemoveRenderable(int queue, Renderable& renderable)
{
    RenderableMap& renderables = GetRenderables();
    auto range = renderables.equal_range(queue);
    for (auto it = range.first; it != range.second; ++it)
    {
        if (it->second == &renderable)
        {
            // Returning at once removes one entry per call and avoids stepping the erased
            // iterator.
            renderables.erase(it);
            return;
        }
    }
}
