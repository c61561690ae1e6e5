// Sampling a clip's curves frame after frame, as playback does: 60 rotation,
// 60 position and 20 float curves of 30 keys, evaluated through
// EvaluateClamp at times advancing by 1/60 s. The baseline is the least any
// sampler must do: a plain loop over the same Hermite coefficients,
// precomputed for every segment, with each curve's segment followed by a
// cursor. Their ratio is what the curve's caches and searches cost.

#include "Runtime/Animation/AnimationCurve.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{

const int kKeys = 30;
const float kKeySpacing = 0.1f;
const float kFrame = 1.0f / 60.0f;
const int kRotationCurves = 60, kPositionCurves = 60, kFloatCurves = 20;

// Depends on its arguments alone and accepts any key number, so MakeCurve can ask for keys -1 and
// 30, which no curve stores, and give the end keys slopes without a special case.
template <class T>
T Wave(int curve, int key);

template <>
float Wave<float>(int curve, int key)
{
    return std::sin(0.3f * float(key) + float(curve));
}

template <>
Vector3f Wave<Vector3f>(int curve, int key)
{
    const float f = float(key) * 0.2f + float(curve);
    return Vector3f(std::sin(f), std::cos(f), f * 0.01f);
}

template <>
Quaternionf Wave<Quaternionf>(int curve, int key)
{
    const float half = 0.05f * float(key) + 0.1f * float(curve);
    return Quaternionf(0.0f, std::sin(half), 0.0f, std::cos(half));
}

template <class T>
AnimationCurveTpl<T> MakeCurve(int curve)
{
    AnimationCurveTpl<T> result;
    for (int k = 0; k < kKeys; ++k)
    {
        KeyframeTpl<T> key(float(k) * kKeySpacing, Wave<T>(curve, k));
        // Slopes from the neighbours, so every segment is a real cubic.
        const T before = Wave<T>(curve, k - 1), after = Wave<T>(curve, k + 1);
        // Reads T as a packed row of floats, so one loop serves 1, 3 or 4 components; a T with
        // padding or members of another type would break it.
        const float* b = reinterpret_cast<const float*>(&before);
        const float* a = reinterpret_cast<const float*>(&after);
        float* slope = reinterpret_cast<float*>(&key.inSlope);
        // Central difference across two key spacings, 0.2 s: neighbours of 0.1 and 0.3 give a
        // slope of 1 per second.
        for (size_t i = 0; i < sizeof(T) / sizeof(float); ++i)
            slope[i] = (a[i] - b[i]) / (2.0f * kKeySpacing);
        // Equal slopes on both sides keep the tangent continuous across the key.
        key.outSlope = key.inSlope;
        result.AddKey(key);
    }
    return result;
}

struct Clip
{
    std::vector<AnimationCurveQuat> rotations;
    std::vector<AnimationCurveVec3> positions;
    std::vector<AnimationCurveTpl<float>> floats;
    Clip()
    {
        for (int i = 0; i < kRotationCurves; ++i)
            rotations.push_back(MakeCurve<Quaternionf>(i));
        for (int i = 0; i < kPositionCurves; ++i)
            positions.push_back(MakeCurve<Vector3f>(i));
        for (int i = 0; i < kFloatCurves; ++i)
            floats.push_back(MakeCurve<float>(i));
    }
};

// One curve's segments as flat coefficient rows: start time and a, b, c, d per component.
struct PlainCurve
{
    int components = 0;
    std::vector<float> starts;
    // Ordered by segment, then component, then a to d, which Sample's row arithmetic relies on.
    // The 29 segments of a quaternion curve take 29 * 4 * 4 = 464 floats.
    std::vector<float> coefficients;
    // Segment used by the last call, kept so that a small step forward in time resumes there
    // instead of searching from the start.
    int cursor = 0;

    template <class T>
    explicit PlainCurve(const AnimationCurveTpl<T>& curve) : components(int(sizeof(T) / sizeof(float)))
    {
        // The curve needs at least two keys, since Sample reads a segment without checking that
        // one exists, and neighbouring keys need different times because dx is a divisor.
        for (int k = 0; k + 1 < curve.GetKeyCount(); ++k)
        {
            const KeyframeTpl<T>& left = curve.GetKey(k);
            const KeyframeTpl<T>& right = curve.GetKey(k + 1);
            starts.push_back(left.time);
            const float dx = right.time - left.time;
            for (int c = 0; c < components; ++c)
            {
                const float p0 = reinterpret_cast<const float*>(&left.value)[c];
                const float p1 = reinterpret_cast<const float*>(&right.value)[c];
                const float m1 = reinterpret_cast<const float*>(&left.outSlope)[c];
                const float m2 = reinterpret_cast<const float*>(&right.inSlope)[c];
                const float dy = p1 - p0;
                // The cubic is in seconds from the left key, not a 0 to 1 fraction, hence the
                // divisions by dx. With dx = 1, values going from 0 to 1 and flat slopes, the row
                // is -2, 3, 0, 0, which gives 0.5 at u = 0.5.
                coefficients.push_back(((dx * m1 + dx * m2 - dy - dy) / (dx * dx)) / dx);
                coefficients.push_back((3.0f * dy - 2.0f * dx * m1 - dx * m2) / (dx * dx));
                coefficients.push_back(m1);
                coefficients.push_back(p0);
            }
        }
    }

    float Sample(float time, float* out)
    {
        // Time has gone back, as when the clip restarts: rewind and let the loop below search
        // forward again.
        if (cursor > 0 && time < starts[cursor])
            cursor = 0;
        // A time equal to a key's belongs to the segment starting there. The cursor stops at the
        // last segment, so times beyond the curve extrapolate its cubic instead of clamping.
        while (cursor + 1 < int(starts.size()) && time >= starts[cursor + 1])
            ++cursor;
        const float u = time - starts[cursor];
        const float* row = &coefficients[size_t(cursor) * size_t(components) * 4];
        for (int c = 0; c < components; ++c, row += 4)
            out[c] = row[3] + u * (row[2] + u * (row[1] + u * row[0]));
        return out[0];
    }
};

const float kClipLength = float(kKeys - 1) * kKeySpacing;

void BM_SampleClipThroughEvaluateClamp(benchmark::State& state)
{
    Clip clip;
    float time = 0.0f;
    for (auto _ : state)
    {
        for (const AnimationCurveQuat& curve : clip.rotations)
            benchmark::DoNotOptimize(curve.EvaluateClamp(time));
        for (const AnimationCurveVec3& curve : clip.positions)
            benchmark::DoNotOptimize(curve.EvaluateClamp(time));
        for (const AnimationCurveTpl<float>& curve : clip.floats)
            benchmark::DoNotOptimize(curve.EvaluateClamp(time));
        time += kFrame;
        // Restarting at 2.9 s, the last key's time, keeps every sample inside the curve, where
        // clamping and extrapolating cannot make the two benchmarks differ.
        if (time >= kClipLength)
            time = 0.0f;
    }
    state.SetItemsProcessed(state.iterations() * (kRotationCurves + kPositionCurves + kFloatCurves));
}
BENCHMARK(BM_SampleClipThroughEvaluateClamp);

void BM_SamplePrecomputedHermiteBaseline(benchmark::State& state)
{
    Clip clip;
    std::vector<PlainCurve> plain;
    for (const AnimationCurveQuat& curve : clip.rotations)
        plain.emplace_back(curve);
    for (const AnimationCurveVec3& curve : clip.positions)
        plain.emplace_back(curve);
    for (const AnimationCurveTpl<float>& curve : clip.floats)
        plain.emplace_back(curve);
    float time = 0.0f;
    // Room for a quaternion, the widest value Sample writes.
    float out[4];
    for (auto _ : state)
    {
        // Taken by reference because Sample moves the cursor; with a copy, each frame would search
        // from segment 0 again.
        for (PlainCurve& curve : plain)
        {
            curve.Sample(time, out);
            benchmark::DoNotOptimize(out);
        }
        time += kFrame;
        if (time >= kClipLength)
            time = 0.0f;
    }
    state.SetItemsProcessed(state.iterations() * (kRotationCurves + kPositionCurves + kFloatCurves));
}
BENCHMARK(BM_SamplePrecomputedHermiteBaseline);

} // namespace
