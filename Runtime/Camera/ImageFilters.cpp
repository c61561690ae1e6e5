#include "Runtime/Camera/ImageFilters.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/RenderTexture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace
{

bool DeviceHasNPOTRenderTextures()
{
    return g_GraphicsCaps.npotSupport != kNPOTNone;
}

} // namespace

ImageFilters::~ImageFilters()
{
    if (m_FirstTarget != nullptr)
        if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
            pool->ReleaseTempBuffer(m_FirstTarget);
}

void ImageFilters::AddImageFilter(const ImageFilter& filter)
{
    const int key = filter.order(*filter.object);
    auto position = m_Filters.begin();
    for (auto it = m_Filters.end(); it != m_Filters.begin();)
    {
        --it;
        if (it->order(*it->object) <= key)
        {
            position = it + 1;
            break;
        }
    }
    m_Filters.insert(position, filter);
}

void ImageFilters::RemoveImageFilter(const ImageFilter& filter)
{
    m_Filters.erase(std::remove(m_Filters.begin(), m_Filters.end(), filter), m_Filters.end());
}

RenderTexture* ImageFilters::GetTempBufferForFilters(bool withDepth)
{
    return GetRenderBufferManager().GetTempBuffer(-1, -1, withDepth ? kDepthFormat24 : kDepthFormatNone,
                                                  kRTFormatARGB32, false, false);
}

void ImageFilters::Prepare()
{
    if (m_Filters.empty())
        return;
    if (DeviceHasNPOTRenderTextures())
    {
        m_FirstTarget = GetTempBufferForFilters(true);
        return;
    }
    static bool s_Reported = false;
    if (!s_Reported)
    {
        s_Reported = true;
        ErrorString("can't use image filters (npot-RT are not supported or RT are disabled completely)");
    }
}

void ImageFilters::DoImageFilters(RenderTexture* finalTarget)
{
    if (!DeviceHasNPOTRenderTextures() || m_Filters.empty())
        return;
    // A filter's script may add or remove filters (its own too), destroy a
    // later filter or the camera that owns this chain: the chain walks a copy
    // that names the filters by instance ID, and touches nothing of this
    // object once the first filter has run.
    struct Step
    {
        int instanceID;
        ImageFilter::RenderFunction render;
    };
    std::vector<Step> steps;
    steps.reserve(m_Filters.size());
    for (const ImageFilter& filter : m_Filters)
        steps.push_back({filter.object->GetInstanceID(), filter.render});
    RenderTexture* const firstTarget = m_FirstTarget;
    m_FirstTarget = nullptr;
    RenderTexture* source = firstTarget;
    RenderTexture* spare = nullptr;
    RenderTexture* borrowedSpare = nullptr;
    for (size_t i = 0; i < steps.size(); ++i)
    {
        RenderTexture* destination;
        if (i + 1 == steps.size())
            destination = finalTarget;
        else
        {
            if (spare == nullptr)
                spare = borrowedSpare = GetTempBufferForFilters(false);
            destination = spare;
        }
        Object* filter = Object::IDToPointer(steps[i].instanceID);
        if (filter == nullptr)
            continue;
        steps[i].render(*filter, source, destination);
        spare = source;
        source = destination;
    }
    // Both temporaries go back whichever of them the last filter read: after
    // an even chain the first target, after an odd one the spare, would
    // otherwise stay lent for good.
    RenderBufferManager& pool = GetRenderBufferManager();
    pool.ReleaseTempBuffer(firstTarget);
    pool.ReleaseTempBuffer(borrowedSpare);
}
