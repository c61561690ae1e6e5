#pragma once
// A camera's image filters: full-screen steps (script behaviours with
// "OnRenderImage") run after the camera has drawn its scene, each reading the
// previous picture. The camera then draws into a temporary render texture
// (the first target); the picture ping-pongs between it and one spare
// temporary, and the last filter writes the camera's real target. Both
// temporaries go back to the pool at the end of the camera's render.
//
// The textures are lent to scripts, which may destroy them (at once, or a
// frame later through a reference they kept): the chain holds every texture
// by instance ID and finds it again after each script call.

#include "Runtime/BaseClasses/PPtr.h"

#include <vector>

class Object;
class RenderTexture;

struct ImageFilter
{
    // Source and destination are render textures, or null for none (the screen).
    typedef void (*RenderFunction)(Object& filter, Object* source, Object* destination);
    // The execution key: the behaviour's position among its game object's components.
    typedef int (*OrderFunction)(Object& filter);

    Object* object;
    RenderFunction render;
    OrderFunction order;

    bool operator==(const ImageFilter& other) const
    {
        return object == other.object && render == other.render && order == other.order;
    }
};

class ImageFilters
{
public:
    ImageFilters() = default;
    // A first target still borrowed (its camera went in mid-render) goes back to the pool.
    ~ImageFilters();
    ImageFilters(const ImageFilters&) = delete;
    ImageFilters& operator=(const ImageFilters&) = delete;

    // After the last entry of a key equal or lower than its own.
    void AddImageFilter(const ImageFilter& filter);
    // Every equal entry.
    void RemoveImageFilter(const ImageFilter& filter);
    bool HasFilters() const { return !m_Filters.empty(); }
    const std::vector<ImageFilter>& GetFilters() const { return m_Filters; }

    // Borrows the first target when there are filters (and the device can
    // make non-power-of-two render textures). A first target a render left
    // borrowed goes back first.
    void Prepare();
    // Runs the chain into the final target (none: the screen). A final
    // target a filter destroyed leaves the rest of the chain writing the screen.
    void DoImageFilters(PPtr<RenderTexture> finalTarget);
    // Null when none is borrowed or a script destroyed it.
    RenderTexture* GetFirstTarget() const;
    // Returns the first target to the pool: a render that ends without its
    // filters (the camera disabled on the way) borrows nothing past it.
    void ReleaseFirstTarget();

    // A temporary render texture the size of the current camera's pixel viewport.
    static RenderTexture* GetTempBufferForFilters(bool withDepth);

private:
    std::vector<ImageFilter> m_Filters;
    PPtr<RenderTexture> m_FirstTarget;
};
