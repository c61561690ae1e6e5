#pragma once
// Renderable: something drawn between the render loop's objects when the
// queue number passes its key (the halo manager at 3000, projectors at their
// material's queue). The render manager will own the queue-ordered map; until
// it lands the map lives here. Equal keys keep the order they were added in.

#include <map>

class Renderable
{
public:
    virtual ~Renderable() = default;
    virtual void RenderRenderable() = 0;
};

typedef std::multimap<int, Renderable*> RenderableMap;

RenderableMap& GetRenderables();
void AddRenderable(int queue, Renderable& renderable);
// Nothing when it is not in the map at that key.
void RemoveRenderable(int queue, Renderable& renderable);
