#pragma once
// A camera's image filters: full-screen steps (script behaviours with
// "OnRenderImage") run after the camera has drawn its scene, each reading the
// previous picture. The camera then draws into a temporary render texture
// (the first target); the picture ping-pongs between it and one spare
// temporary, and the last filter writes the camera's real target. Both
// temporaries go back to the pool at the end of the camera's render.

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
    // make non-power-of-two render textures).
    void Prepare();
    // Runs the chain into the final target (null: the screen).
    void DoImageFilters(RenderTexture* finalTarget);
    RenderTexture* GetFirstTarget() const { return m_FirstTarget; }

    // A temporary render texture the size of the current camera's pixel viewport.
    static RenderTexture* GetTempBufferForFilters(bool withDepth);

private:
    std::vector<ImageFilter> m_Filters;
    RenderTexture* m_FirstTarget = nullptr;
};
