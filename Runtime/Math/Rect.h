#pragma once
// Rectangle of floats (stored as "x", "y", "width", "height"): (x, y) is the
// corner with the smallest coordinates when width and height are positive.

struct Rectf
{
    float x, y, width, height;

    constexpr Rectf() : x(0.0f), y(0.0f), width(0.0f), height(0.0f) {}
    constexpr Rectf(float inX, float inY, float inWidth, float inHeight)
        : x(inX), y(inY), width(inWidth), height(inHeight)
    {
    }

    float GetXMax() const { return x + width; }
    float GetYMax() const { return y + height; }
    void Reset() { *this = Rectf(); }

    bool operator==(const Rectf& r) const { return x == r.x && y == r.y && width == r.width && height == r.height; }
    bool operator!=(const Rectf& r) const { return !(*this == r); }
};
