#pragma once
// The one budget of light work a frame may do: light-object evaluations,
// counted where an object's lights are chosen (every light in the list
// weighed against the object), whichever camera or render loop asked. A
// stored file can multiply its lights by the objects they light (thousands
// of directional lights reach every object) into work no frame can finish,
// all before any draw the draw budget would see. Past the budget an object
// shares the lights the frame's last fully evaluated object was given (see
// GetObjectLights). The first frame over it logs one error; later ones only
// a count now and then. Frames are the device's (GraphicsDrawBudget's open
// frame); selections outside a frame (tools, tests) are not metered.
// Main thread only, as the render loops are.

#include <cstdint>

#include "Runtime/Utilities/FrameRefusals.h"

class LightWorkBudget
{
public:
    // The game's scenes hold no light (its scripted demo play, 1,301
    // frames, up to 74 objects a frame, weighs none); a scene of that many
    // objects under the device's 8 lights weighs 592. The default takes that
    // over a thousand times, some 20 ms of a frame at the most.
    static const int64_t kDefaultEvaluations = 1000000;

    void SetLimit(int64_t evaluations);
    int64_t GetLimit() const { return m_Limit; }

    // Whether an object's lights may all be weighed in the given frame (the
    // device's open frame; 0: outside a frame, always admitted and not
    // counted); counts the evaluations when they may.
    bool Admit(int64_t frame, int64_t evaluations);

    int64_t GetFrameEvaluations() const { return m_FrameEvaluations; }
    // The most evaluated in one frame since the process started.
    int64_t GetPeakEvaluations() const { return m_PeakEvaluations; }
    // Objects refused so far, and the frames that refused any.
    int64_t GetRefusedObjects() const { return m_RefusedObjects; }
    int64_t GetRefusingFrames() const { return m_Refusals.Frames(); }

private:
    void ReportRefusal(int64_t evaluations);

    int64_t m_Limit = kDefaultEvaluations;
    int64_t m_Frame = 0;
    int64_t m_FrameEvaluations = 0;
    int64_t m_PeakEvaluations = 0;
    int64_t m_RefusedObjects = 0;
    FrameRefusals m_Refusals;
};

LightWorkBudget& GetLightWorkBudget();
