// The vector routines against a plain scalar loop: every skinning and
// strided routine over tables of 0, 1, an odd number and many vertices,
// into a separate buffer and in place.

#include "Runtime/GfxDevice/VFPRoutines.h"
#include "Tests/Runtime/GfxDevice/ScalarVertexReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace
{
// With 0 vertices the start and end pointers are equal, so a routine has to compare them before it
// handles a first vertex. An odd count catches loops that work on several vertices at once and
// mishandle the rest.
const size_t kVertexCounts[] = {0, 1, 7, 1000};

// A routine together with the vertex layout it expects. The fields drive the scalar reference and
// the buffer sizes, so they must agree with the routine: a wrong flag or word count gives another
// vertex size, and the routine would then step through the buffers differently from the reference.
struct SkinRoutine
{
    const char* name;
    SkinVerticesFunction function;
    int bones;
    bool normals;
    bool tangents;
    // Number of 4-byte words, such as colours or texture coordinates, that are copied through
    // untransformed.
    int copyWords;
};

// Takes the printed name and the function address from one token, so the trace of a failure names
// the routine that really ran.
#define KESTROM_SKIN_ROUTINE(name, bones, normals, tangents, words)                                          \
    {                                                                                                        \
#name, &name, bones, normals, tangents, words                                                        \
    }
// Three bone counts (1, 2, 4), three attribute sets (no normals, normals, normals with tangents)
// and two word counts (2, 4) make the 18 rows.
const SkinRoutine kSkinRoutines[] = {
    KESTROM_SKIN_ROUTINE(s_SkinVertices_VFP, 1, true, false, 2),
    KESTROM_SKIN_ROUTINE(s_SkinVertices_Copy4Ints_VFP, 1, true, false, 4),
    KESTROM_SKIN_ROUTINE(s_SkinVertices_NoNormals_VFP, 1, false, false, 2),
    KESTROM_SKIN_ROUTINE(s_SkinVertices_NoNormals_Copy4Ints_VFP, 1, false, false, 4),
    KESTROM_SKIN_ROUTINE(s_SkinVertices_Tangents_VFP, 1, true, true, 2),
    KESTROM_SKIN_ROUTINE(s_SkinVertices_Tangents_Copy4Ints_VFP, 1, true, true, 4),
    KESTROM_SKIN_ROUTINE(s_SkinVertices2Bones_VFP, 2, true, false, 2),
    KESTROM_SKIN_ROUTINE(s_SkinVertices2Bones_Copy4Ints_VFP, 2, true, false, 4),
    KESTROM_SKIN_ROUTINE(s_SkinVertices2Bones_NoNormals_VFP, 2, false, false, 2),
    KESTROM_SKIN_ROUTINE(s_SkinVertices2Bones_NoNormals_Copy4Ints_VFP, 2, false, false, 4),
    KESTROM_SKIN_ROUTINE(s_SkinVertices2Bones_Tangents_VFP, 2, true, true, 2),
    KESTROM_SKIN_ROUTINE(s_SkinVertices2Bones_Tangents_Copy4Ints_VFP, 2, true, true, 4),
    KESTROM_SKIN_ROUTINE(s_SkinVertices4Bones_VFP, 4, true, false, 2),
    KESTROM_SKIN_ROUTINE(s_SkinVertices4Bones_Copy4Ints_VFP, 4, true, false, 4),
    KESTROM_SKIN_ROUTINE(s_SkinVertices4Bones_NoNormals_VFP, 4, false, false, 2),
    KESTROM_SKIN_ROUTINE(s_SkinVertices4Bones_NoNormals_Copy4Ints_VFP, 4, false, false, 4),
    KESTROM_SKIN_ROUTINE(s_SkinVertices4Bones_Tangents_VFP, 4, true, true, 2),
    KESTROM_SKIN_ROUTINE(s_SkinVertices4Bones_Tangents_Copy4Ints_VFP, 4, true, true, 4),
};
#undef KESTROM_SKIN_ROUTINE

// Routines with tangents take one more pointer and so have another signature. In each row exactly
// one of the two function pointers is set, and the test uses tangentFunction being non-null to
// tell which one to call.
struct StridedRoutine
{
    const char* name;
    TransformVerticesStridedFunction function;
    TransformVerticesStridedTangentsFunction tangentFunction;
    bool normals;
    int copyWords;
};

// The digit is pasted into the function name and also stored as the word count, so XYZN_2 is bound
// to the routine copying two words.
#define KESTROM_STRIDED(kind, normals, digit)                                                                \
    {                                                                                                        \
#kind "_" #digit, &s_TransformVertices_Strided_##kind##_##digit##_VFP, nullptr, normals, digit       \
    }
// The normals flag is fixed to true because a vertex with a tangent carries a normal as well.
#define KESTROM_STRIDED_TANGENTS(digit)                                                                      \
    {                                                                                                        \
        "XYZNT_" #digit, nullptr, &s_TransformVertices_Strided_XYZNT_##digit##_VFP, true, digit              \
    }
// The three kinds for one word count. Used with the digits 0 to 5 below, this gives 18 routines.
#define KESTROM_STRIDED_ALL(digit)                                                                           \
    KESTROM_STRIDED(XYZ, false, digit), KESTROM_STRIDED(XYZN, true, digit), KESTROM_STRIDED_TANGENTS(digit)
const StridedRoutine kStridedRoutines[] = {KESTROM_STRIDED_ALL(0), KESTROM_STRIDED_ALL(1),
                                           KESTROM_STRIDED_ALL(2), KESTROM_STRIDED_ALL(3),
                                           KESTROM_STRIDED_ALL(4), KESTROM_STRIDED_ALL(5)};
#undef KESTROM_STRIDED_ALL
#undef KESTROM_STRIDED_TANGENTS
#undef KESTROM_STRIDED

// Returns floats from -1 to 1 as raw bytes, because vertex layouts differ from routine to routine.
// The values go in through memcpy, which avoids writing floats through a byte pointer. A count of
// 0 gives an empty buffer.
std::vector<uint8_t> RandomFloats(std::mt19937& random, size_t floatCount)
{
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<uint8_t> bytes(floatCount * 4);
    for (size_t i = 0; i < floatCount; ++i)
    {
        const float f = value(random);
        std::memcpy(&bytes[i * 4], &f, 4);
    }
    return bytes;
}

// Fills the 16 elements of each matrix with random values, so the matrices are neither rotations
// nor orthogonal. A routine that assumed such a form would differ from the reference.
std::vector<Matrix4x4f> RandomBones(std::mt19937& random, int count)
{
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    std::vector<Matrix4x4f> bones(count);
    for (Matrix4x4f& bone : bones)
        for (int i = 0; i < 16; ++i)
            bone[i] = value(random);
    return bones;
}

// Builds the influence records the skinning routines read. With one bone a record is a bare 4-byte
// index. With more, the weights come first and the indices after them: for 4 bones the weights
// fill bytes 0 to 15 and the indices bytes 16 to 31.
std::vector<uint8_t> RandomInfluences(std::mt19937& random, int boneCount, size_t vertexCount,
                                      int boneTableSize)
{
    // Both ends of an integer distribution are included, hence the minus one: a table of 5 bones
    // gives indices 0 to 4.
    std::uniform_int_distribution<int32_t> index(0, boneTableSize - 1);
    std::uniform_real_distribution<float> weight(0.0f, 1.0f);
    const int bytes = boneCount == 1 ? 4 : boneCount * 8;
    std::vector<uint8_t> influences(vertexCount * bytes);
    for (size_t v = 0; v < vertexCount; ++v)
    {
        uint8_t* record = &influences[v * bytes];
        if (boneCount == 1)
        {
            const int32_t i = index(random);
            std::memcpy(record, &i, 4);
            continue;
        }
        for (int b = 0; b < boneCount; ++b)
        {
            // Weights are drawn independently and not scaled to a sum of 1, so the routines have
            // to use them as they are.
            const float w = weight(random);
            const int32_t i = index(random);
            std::memcpy(record + b * 4, &w, 4);
            std::memcpy(record + boneCount * 4 + b * 4, &i, 4);
        }
    }
    return influences;
}

// Floats within 1e-6 (relative above 1); copied words bit for bit.
::testing::AssertionResult SameVertices(const std::vector<uint8_t>& actual,
                                        const std::vector<uint8_t>& expected, size_t byteCount)
{
    // Compares the first byteCount bytes and not the whole vectors. The buffers end in guard
    // bytes, and an in-place buffer can be longer than the output written into it.
    for (size_t offset = 0; offset < byteCount; offset += 4)
    {
        float a;
        float e;
        std::memcpy(&a, &actual[offset], 4);
        std::memcpy(&e, &expected[offset], 4);
        if (std::memcmp(&a, &e, 4) == 0)
            continue;
        // The tolerance grows with the expected value but not below 1: an expected 4.0 allows
        // 4e-6, an expected 0.01 still allows 1e-6.
        if (std::fabs(a - e) > 1e-6f * std::max(1.0f, std::fabs(e)))
            return ::testing::AssertionFailure() << "float " << offset / 4 << ": " << a << " != " << e;
    }
    return ::testing::AssertionSuccess();
}
} // namespace

TEST(VFPRoutines, EverySkinningRoutineMatchesTheScalarLoopInAndOutOfPlace)
{
    std::mt19937 random(1234);
    const std::vector<Matrix4x4f> bones = RandomBones(random, 5);
    for (const SkinRoutine& routine : kSkinRoutines)
    {
        for (size_t count : kVertexCounts)
        {
            SCOPED_TRACE(::testing::Message() << routine.name << " with " << count << " vertices");
            const int bytes =
                ScalarReference::VertexBytes(routine.normals, routine.tangents, routine.copyWords);
            // Skinning reads and writes the same vertex layout, so one size serves for source and
            // output.
            const std::vector<uint8_t> source = RandomFloats(random, count * bytes / 4);
            const std::vector<uint8_t> influences = RandomInfluences(random, routine.bones, count, 5);
            // Four guard bytes follow the last vertex. They also keep the buffer from being empty
            // when there are no vertices.
            std::vector<uint8_t> expected(count * bytes + 4, 0xAB);
            ScalarReference::Skin(bones.data(), routine.bones, routine.normals, routine.tangents,
                                  routine.copyWords, source.data(), count, influences.data(),
                                  expected.data());

            std::vector<uint8_t> separate(count * bytes + 4, 0xAB);
            // The routines take the end of the source and not a count, so the size of a vertex is
            // fixed inside each of them and must match bytes.
            routine.function(bones.data(), source.data(), source.data() + count * bytes, influences.data(),
                             separate.data());
            EXPECT_TRUE(SameVertices(separate, expected, count * bytes));
            EXPECT_EQ(separate.back(), 0xAB) << "wrote past the last vertex";

            // Input and output are the same address and advance by the same step, so a routine has
            // to finish reading a vertex before it overwrites it.
            std::vector<uint8_t> inPlace = source;
            routine.function(bones.data(), inPlace.data(), inPlace.data() + count * bytes, influences.data(),
                             inPlace.data());
            EXPECT_TRUE(SameVertices(inPlace, expected, count * bytes)) << "in place";
        }
    }
}

TEST(VFPRoutines, EveryStridedRoutineMatchesTheScalarLoopInAndOutOfPlace)
{
    std::mt19937 random(99);
    // Strided routines apply one matrix to the whole run and take no influences.
    const Matrix4x4f matrix = RandomBones(random, 1)[0];
    for (const StridedRoutine& routine : kStridedRoutines)
    {
        const bool tangents = routine.tangentFunction != nullptr;
        const int positionBytes = routine.normals ? 24 : 12;
        // Source vertex: position [normal], words, [tangent], 8 bytes of other data.
        const int stride = positionBytes + routine.copyWords * 4 + (tangents ? 16 : 0) + 8;
        const int outBytes = ScalarReference::VertexBytes(routine.normals, tangents, routine.copyWords);
        for (size_t count : kVertexCounts)
        {
            SCOPED_TRACE(::testing::Message() << routine.name << " with " << count << " vertices");
            const std::vector<uint8_t> source = RandomFloats(random, count * stride / 4);
            // Derives the word and tangent pointers from the given base, so the same call serves
            // for the separate and the in-place run. Each pointer names the field in the first
            // vertex and advances by the full stride.
            auto run = [&](const uint8_t* base, uint8_t* destination)
            {
                const uint8_t* words = base + positionBytes;
                const uint8_t* tangent = words + routine.copyWords * 4;
                if (tangents)
                    routine.tangentFunction(base, base + count * stride, words, matrix, destination, stride,
                                            tangent);
                else
                    routine.function(base, base + count * stride, words, matrix, destination, stride);
            };
            std::vector<uint8_t> expected(count * outBytes + 4, 0xAB);
            const uint8_t* words = source.data() + positionBytes;
            // The reference gets the same pointers and stride as the routine, while the output is
            // packed at outBytes per vertex.
            ScalarReference::TransformStrided(matrix, routine.normals, tangents, routine.copyWords,
                                              source.data(), count, words, words + routine.copyWords * 4,
                                              stride, expected.data());

            std::vector<uint8_t> separate(count * outBytes + 4, 0xAB);
            run(source.data(), separate.data());
            EXPECT_TRUE(SameVertices(separate, expected, count * outBytes));
            EXPECT_EQ(separate.back(), 0xAB) << "wrote past the last vertex";

            std::vector<uint8_t> inPlace = source;
            // Works in place because the output vertex is smaller than the source step. With XYZ_3
            // vertex 1 is read at byte 32 and written at byte 24, so no write reaches a vertex
            // still to be read.
            run(inPlace.data(), inPlace.data());
            EXPECT_TRUE(SameVertices(inPlace, expected, count * outBytes)) << "in place";
        }
    }
}

TEST(VFPRoutines, StridedXYZ3WithStride36Writes24BytesPerVertex)
{
    // Two vertices of 36 bytes: position, three words, then 12 bytes not copied.
    float source[18];
    for (int i = 0; i < 18; ++i)
        source[i] = float(i + 1);
    // Twelve floats are expected, two vertices of six; the thirteenth is a guard holding -7.
    float out[13];
    std::fill(std::begin(out), std::end(out), -7.0f);
    // The pointers advance in floats, the stride is in bytes: 9 floats are 36 bytes. The words
    // begin at float 3, right behind the position.
    s_TransformVertices_Strided_XYZ_3_VFP(source, source + 18, source + 3, Matrix4x4f::identity, out, 36);
    // Values 7, 8 and 9 are the uncopied tail of the first vertex and must be missing. The
    // identity matrix keeps the positions exact, so they can be compared without a tolerance.
    const float expected[12] = {1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 14, 15};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(out[i], expected[i]) << i;
    EXPECT_EQ(out[12], -7.0f);
}

TEST(VFPRoutines, SkinningKeepsWeightsAsGivenAndScalesNormalsAndKeepsTangentW)
{
    Matrix4x4f bones[2];
    // Bone 0 doubles and bone 1 changes nothing. The first case uses bone 1 alone, the second bone
    // 0.
    bones[0].SetScale(Vector3f(2.0f, 2.0f, 2.0f));
    bones[1] = Matrix4x4f::identity;

    // Two bones at weight 0.25 each: the positions shrink to half.
    struct TwoBoneVertex
    {
        float position[3], normal[3], words[2];
    } twoBones = {{4, 8, -2}, {0, 1, 0}, {1, 2}};
    struct TwoBoneInfluence
    {
        float weight[2];
        // Both influences name the identity bone, so the result shows the weights alone: 0.25 +
        // 0.25 = 0.5 turns 4, 8, -2 into 2, 4, -1. Had the weights been normalised, the position
        // would come out unchanged.
        int32_t index[2];
    } half = {{0.25f, 0.25f}, {1, 1}};
    TwoBoneVertex skinned;
    s_SkinVertices2Bones_VFP(bones, &twoBones, &twoBones + 1, &half, &skinned);
    EXPECT_FLOAT_EQ(skinned.position[0], 2.0f);
    EXPECT_FLOAT_EQ(skinned.position[1], 4.0f);
    EXPECT_FLOAT_EQ(skinned.position[2], -1.0f);

    // One bone scaled by 2: the normal comes out twice as long, tangent w kept.
    struct TangentVertex
    {
        float position[3], normal[3], words[2], tangent[4];
    } withTangent = {{1, 1, 1}, {0, 0, 1}, {5, 6}, {1, 0, 0, -1}};
    // A single-bone influence is just the index, with no weight.
    const int32_t boneIndex = 0;
    TangentVertex result;
    s_SkinVertices_Tangents_VFP(bones, &withTangent, &withTangent + 1, &boneIndex, &result);
    // The scale passes into normal and tangent without renormalising, so code that needs unit
    // length has to restore it. Tangent w, which by convention carries handedness, stays -1 and is
    // not multiplied by the matrix.
    EXPECT_FLOAT_EQ(result.normal[2], 2.0f);
    EXPECT_FLOAT_EQ(result.tangent[0], 2.0f);
    EXPECT_EQ(result.tangent[3], -1.0f);
    EXPECT_EQ(result.words[0], 5.0f);
}

TEST(VFPRoutines, MatrixProductMatchesWhenTheOutputIsEitherInput)
{
    std::mt19937 random(7);
    const std::vector<Matrix4x4f> pair = RandomBones(random, 2);
    Matrix4x4f expected;
    ScalarReference::MultiplyMatrices(pair[0], pair[1], expected);

    Matrix4x4f separate;
    MultiplyMatrices4x4_VFP(&pair[0], &pair[1], &separate);
    // A working copy, because the call overwrites it. An element written too early would spoil
    // later sums that still need the old input, which is what these two aliased calls look for.
    Matrix4x4f intoA = pair[0];
    MultiplyMatrices4x4_VFP(&intoA, &pair[1], &intoA);
    Matrix4x4f intoB = pair[1];
    MultiplyMatrices4x4_VFP(&pair[0], &intoB, &intoB);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(separate[i], expected[i], 1e-6f) << i;
        // Exact equality is right here: the same routine gets the same input values, so the place
        // of the output must not change a single bit. The scalar loop may round differently, hence
        // the tolerance above.
        EXPECT_EQ(intoA[i], separate[i]) << i;
        EXPECT_EQ(intoB[i], separate[i]) << i;
    }
}

TEST(VFPRoutines, MatrixArrayProductOfNoMatricesTouchesNothing)
{
    std::mt19937 random(8);
    const std::vector<Matrix4x4f> a = RandomBones(random, 3);
    const std::vector<Matrix4x4f> b = RandomBones(random, 3);
    // Filled with a known value, so that a write made for a count of 0 would show.
    std::vector<Matrix4x4f> out(3, Matrix4x4f::identity);

    MultiplyMatrixArray4x4_VFP(a.data(), b.data(), out.data(), 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(out[0][i], Matrix4x4f::identity[i]);

    // Matrices are multiplied pair by pair, out[m] from a[m] and b[m], with no carry from one pair
    // to the next.
    MultiplyMatrixArray4x4_VFP(a.data(), b.data(), out.data(), 3);
    for (int m = 0; m < 3; ++m)
    {
        Matrix4x4f expected;
        ScalarReference::MultiplyMatrices(a[m], b[m], expected);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(out[m][i], expected[i], 1e-6f) << m << ":" << i;
    }
}
