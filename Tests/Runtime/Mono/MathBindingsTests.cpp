// The math internal calls: their degenerate inputs in C++, and the managed
// math reaching them through the runtime.

#include <gtest/gtest.h>

#include "Runtime/Export/MathBindings.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

// Compares component by component, so q and -q count as different although they are the same
// rotation. The tests therefore fix the sign of the results too.
void ExpectQuaternion(const Quaternionf& expected, const Quaternionf& actual)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-6f);
    EXPECT_NEAR(expected.y, actual.y, 1e-6f);
    EXPECT_NEAR(expected.z, actual.z, 1e-6f);
    EXPECT_NEAR(expected.w, actual.w, 1e-6f);
}

// Sine and cosine of 45 degrees, the half angle that a quarter turn has in a quaternion.
const float kHalfSqrt2 = 0.70710677f;

TEST(MathBindings, AngleAxisIgnoresTheAxisLengthAndAZeroAxisIsTheIdentity)
{
    Vector3f longAxis(0, 0, 2), unitAxis(0, 0, 1), zeroAxis(0, 0, 0), tinyAxis(0, 0, 1e-7f);
    ExpectQuaternion(Quaternionf(0, 0, kHalfSqrt2, kHalfSqrt2), Quaternion_CUSTOM_INTERNAL_CALL_AngleAxis(90, &unitAxis));
    ExpectQuaternion(Quaternion_CUSTOM_INTERNAL_CALL_AngleAxis(90, &unitAxis),
                     Quaternion_CUSTOM_INTERNAL_CALL_AngleAxis(90, &longAxis));
    ExpectQuaternion(Quaternionf(0, 0, 0, 1), Quaternion_CUSTOM_INTERNAL_CALL_AngleAxis(45, &zeroAxis));
    // An axis of length 1e-7 is not scaled up to a unit one but treated like the zero axis, so the
    // 45 degrees are dropped.
    ExpectQuaternion(Quaternionf(0, 0, 0, 1), Quaternion_CUSTOM_INTERNAL_CALL_AngleAxis(45, &tinyAxis));
}

TEST(MathBindings, LookRotationFallsBackThenGivesUp)
{
    Vector3f zero(0, 0, 0), up(0, 1, 0), forward(0, 0, 1);
    {
        LogCapture log;
        // With no direction to look in, the result is the identity and the message is logged once,
        // below the level of an error.
        ExpectQuaternion(Quaternionf(0, 0, 0, 1), Quaternion_CUSTOM_INTERNAL_CALL_LookRotation(&zero, &up));
        EXPECT_EQ(1, log.Count("Look rotation viewing vector is zero"));
        EXPECT_EQ(0, log.CountOfType(LogType_Error));
    }
    // Parallel to up: the shortest turn of +Z onto +Y.
    ExpectQuaternion(Quaternionf(-kHalfSqrt2, 0, 0, kHalfSqrt2), Quaternion_CUSTOM_INTERNAL_CALL_LookRotation(&up, &up));
    // Looking along +Z with +Y up is the unrotated pose.
    ExpectQuaternion(Quaternionf(0, 0, 0, 1), Quaternion_CUSTOM_INTERNAL_CALL_LookRotation(&forward, &up));
}

TEST(MathBindings, InversesKeepTheirInputWhenTheyCannot)
{
    Quaternionf rotation(1, 2, 3, 4);
    // Only x, y and z change sign; nothing is divided by the squared length, which is 30 here. The
    // result is thus a true inverse for unit quaternions only.
    ExpectQuaternion(Quaternionf(-1, -2, -3, 4), Quaternion_CUSTOM_INTERNAL_CALL_Inverse(&rotation));

    Matrix4x4f zeroRow;
    zeroRow.SetIdentity();
    for (int column = 0; column < 4; ++column)
        zeroRow.Get(2, column) = 0.0f;
    // The zeroed row makes the matrix singular. The 5 sets it further apart from an identity, so
    // the loops below can tell that the input itself came back.
    zeroRow.Get(0, 3) = 5.0f;
    Matrix4x4f same = Matrix4x4_CUSTOM_INTERNAL_CALL_Inverse(&zeroRow);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(zeroRow.Get(row, column), same.Get(row, column)) << row << "," << column;

    Vector3f position(1, 2, 3), scale(2, 2, 2);
    Quaternionf identity(0, 0, 0, 1);
    Matrix4x4f trs = Matrix4x4_CUSTOM_INTERNAL_CALL_TRS(&position, &identity, &scale);
    Matrix4x4f inverse = Matrix4x4_CUSTOM_INTERNAL_CALL_Inverse(&trs);
    // The transform is 2p + (1, 2, 3), so its inverse is p/2 - (0.5, 1, 1.5). The translation sits
    // in column 3.
    EXPECT_FLOAT_EQ(0.5f, inverse.Get(0, 0));
    EXPECT_FLOAT_EQ(-0.5f, inverse.Get(0, 3));
    EXPECT_FLOAT_EQ(-1.5f, inverse.Get(2, 3));
}

TEST(MathBindings, ManagedMathReachesItsInternalCalls)
{
    ScriptingTestRuntime& runtime = ScriptingTestRuntime::Get();
    ASSERT_NE(runtime.TestScriptsImage(), nullptr);
    // Each pair is a script method without parameters and the text it must return. Four decimals,
    // as in 0.7071, keep small float differences out of the comparison.
    const std::pair<const char*, const char*> kCases[] = {
        {"AngleAxis", "0 0 0.7071 0.7071"},   {"Inverse", "-1 -2 -3 4"},
        {"LookUp", "-0.7071 0 0 0.7071"},      {"FromTo", "0 0 0.7071 0.7071"},
        {"EulerRoundTrip", "10 20 30"},        {"MatrixInverse", "1 1 1"},
        {"Gizmos", "drawn"},
    };
    for (const auto& c : kCases)
    {
        // The exception is caught per case, so a failure names the method that raised it.
        MonoObject* exception = nullptr;
        MonoObject* result = runtime.InvokeTestMethod("MathCalls", c.first, nullptr, &exception);
        EXPECT_EQ(nullptr, exception) << c.first;
        EXPECT_EQ(c.second, MonoStringToCpp(reinterpret_cast<MonoString*>(result))) << c.first;
    }
}

} // namespace
