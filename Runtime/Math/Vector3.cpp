#include "Runtime/Math/Vector3.h"

Vector3f AnyOrthogonalVector(const Vector3f& n)
{
    // Drop the smallest of the components that matter so the square root is
    // never taken of something near zero.
    if (Abs(n.z) > 0.70710677f)
    {
        const float k = 1.0f / std::sqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0f, -n.z * k, n.y * k);
    }
    const float k = 1.0f / std::sqrt(n.x * n.x + n.y * n.y);
    return Vector3f(-n.y * k, n.x * k, 0.0f);
}

void OrthoNormalize(Vector3f& inOutA, Vector3f& inOutB)
{
    const float lengthA = Magnitude(inOutA);
    if (lengthA > kMathEpsilon)
        inOutA /= lengthA;
    else
        inOutA = Vector3f::xAxis;

    inOutB -= inOutA * Dot(inOutA, inOutB);
    const float lengthB = Magnitude(inOutB);
    if (lengthB < kMathEpsilon)
        inOutB = AnyOrthogonalVector(inOutA);
    else
        inOutB /= lengthB;
}
