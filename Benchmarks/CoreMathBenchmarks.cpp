// The math on every frame's hot paths: the 4x4 product that builds every world
// and view matrix, and the bounds transform that culling runs per renderer.
// The 64-byte matrix copy is the baseline: it is what a valid transform cache
// costs instead of a product.

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"

#include <benchmark/benchmark.h>

namespace
{
// A small ring of different inputs so no result can be folded away.
const int kInputCount = 64;

struct Inputs
{
    Matrix4x4f matrices[kInputCount];
    Quaternionf rotations[kInputCount];
    Vector3f positions[kInputCount];
    AABB boxes[kInputCount];

    Inputs()
    {
        for (int i = 0; i < kInputCount; ++i)
        {
            const float f = static_cast<float>(i);
            positions[i] = Vector3f(f, -0.5f * f, 2.0f + f);
            rotations[i] = EulerToQuaternion(Vector3f(0.1f * f, 0.07f * f, -0.03f * f));
            matrices[i].SetTRS(positions[i], rotations[i], Vector3f(1.0f + 0.01f * f, 1.0f, 0.5f));
            boxes[i] = AABB(Vector3f(0.2f * f, 1.0f, -f), Vector3f(1.0f, 0.5f + 0.01f * f, 2.0f));
        }
    }
};

const Inputs& GetInputs()
{
    static const Inputs s_Inputs;
    return s_Inputs;
}

// Runs operation(i) once per iteration, walking i round the input ring.
template <class Operation>
void RunOverInputs(benchmark::State& state, Operation operation)
{
    int i = 0;
    for (auto _ : state)
    {
        operation(i);
        i = (i + 1) & (kInputCount - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
} // namespace

static void BM_CopyMatrix4x4(benchmark::State& state)
{
    const Inputs& inputs = GetInputs();
    Matrix4x4f out;
    RunOverInputs(state, [&](int i) {
        CopyMatrix(inputs.matrices[i], out);
        benchmark::DoNotOptimize(out);
    });
}
BENCHMARK(BM_CopyMatrix4x4);

static void BM_MultiplyMatrices4x4(benchmark::State& state)
{
    const Inputs& inputs = GetInputs();
    Matrix4x4f out;
    RunOverInputs(state, [&](int i) {
        MultiplyMatrices4x4(&inputs.matrices[i], &inputs.matrices[(i + 1) & (kInputCount - 1)], &out);
        benchmark::DoNotOptimize(out);
    });
}
BENCHMARK(BM_MultiplyMatrices4x4);

static void BM_TransformAABBByMatrix(benchmark::State& state)
{
    const Inputs& inputs = GetInputs();
    AABB out;
    RunOverInputs(state, [&](int i) {
        TransformAABB(inputs.boxes[i], inputs.matrices[i], out);
        benchmark::DoNotOptimize(out);
    });
}
BENCHMARK(BM_TransformAABBByMatrix);

static void BM_TransformAABBByPositionRotation(benchmark::State& state)
{
    const Inputs& inputs = GetInputs();
    AABB out;
    RunOverInputs(state, [&](int i) {
        TransformAABB(inputs.boxes[i], inputs.positions[i], inputs.rotations[i], out);
        benchmark::DoNotOptimize(out);
    });
}
BENCHMARK(BM_TransformAABBByPositionRotation);

static void BM_InvertMatrix4x4_Full(benchmark::State& state)
{
    const Inputs& inputs = GetInputs();
    Matrix4x4f out;
    RunOverInputs(state, [&](int i) {
        benchmark::DoNotOptimize(InvertMatrix4x4_Full(inputs.matrices[i], out));
        benchmark::DoNotOptimize(out);
    });
}
BENCHMARK(BM_InvertMatrix4x4_Full);
