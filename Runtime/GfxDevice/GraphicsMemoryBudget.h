#pragma once
// The one budget of graphics memory: every texture level, render texture
// colour surface, depth surface, vertex buffer and index copy the device
// makes is charged here before the GL is asked for it, whoever asked (a
// stored file, a script, a shader's grab pass, a camera, a mesh, a skinned
// renderer's deformed vertices, the streaming buffer of particles and
// batches). Past the budget the request fails with one logged
// error and the caller falls back (a question-mark texture, no target, a
// skipped grab). A request of the same kind and shape refused again logs
// nothing more: a stored target asked for every frame is one fault.
// Main thread only, as the device is.

#include <cstddef>
#include <cstdint>
#include <set>
#include <tuple>

enum GraphicsMemoryKind
{
    kGraphicsMemoryTexture = 0,
    kGraphicsMemoryRenderTexture = 1,
    kGraphicsMemoryDepthSurface = 2,
    // Shapes of buffers: width is the element count, height the element size.
    kGraphicsMemoryVertexBuffer = 3,
    kGraphicsMemoryIndexBuffer = 4,
};

class GraphicsMemoryBudget
{
public:
    // The game's own content peaks at 61 MB of textures and targets (its
    // scripted demo play): the default takes it four times over.
    static const int64_t kDefaultBytes = int64_t(256) << 20;

    void SetLimit(int64_t bytes);
    int64_t GetLimit() const { return m_Limit; }
    int64_t GetUsed() const { return m_Used; }
    // The most in use at once since the device was made or ResetPeak.
    int64_t GetPeak() const { return m_Peak; }
    void ResetPeak() { m_Peak = m_Used; }
    // Requests refused so far, logged or not.
    int GetRefusalCount() const { return m_Refusals; }

    // Charges bytes for a width x height request of the kind and format;
    // false, with the error logged once per kind and shape, when they do not fit.
    bool Take(int64_t bytes, GraphicsMemoryKind kind, int width, int height, int format);
    void Give(int64_t bytes);
    // Gives back held and takes bytes in its place: held is then bytes, or 0
    // when they were refused (the old memory is let go either way).
    bool Recharge(int64_t& held, int64_t bytes, GraphicsMemoryKind kind, int width, int height, int format);

private:
    typedef std::tuple<int, int, int, int> Shape;
    // Shapes already reported; a full set starts over, so no script can
    // grow it without bound.
    static const size_t kMostReportedShapes = 256;

    int64_t m_Limit = kDefaultBytes;
    int64_t m_Used = 0;
    int64_t m_Peak = 0;
    int m_Refusals = 0;
    std::set<Shape> m_Reported;
};
