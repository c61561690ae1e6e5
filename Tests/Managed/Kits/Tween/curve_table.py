#!/usr/bin/env python3
"""Reference values of the tween easing curves, in double precision.

Each curve is its closed form evaluated in doubles, with the single-precision
constants the curves use (pi, pi/2, 2pi, the bounce fractions) rounded to
float first, so that the table differs from the float curves only by their
rounding. Prints the C# rows of TweenCurveTests.cs's golden table; run it
again after changing a curve and paste the output there.
"""

import math
import struct


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


PI = f32(math.pi)
HALF_PI = f32(math.pi / 2)
TWO_PI = f32(2 * math.pi)
BACK = f32(1.70158)
BACK_IN_OUT = f32(BACK * f32(1.525))


def in_out(v, first, second):
    u = v / 0.5
    return first(u) if u < 1 else second(u)


CURVES = [
    ("EaseInQuad", lambda v: v * v),
    ("EaseOutQuad", lambda v: -v * (v - 2)),
    ("EaseInOutQuad", lambda v: in_out(v, lambda u: u * u / 2, lambda u: -((u - 1) * (u - 3) - 1) / 2)),
    ("EaseInCubic", lambda v: v ** 3),
    ("EaseOutCubic", lambda v: (v - 1) ** 3 + 1),
    ("EaseInOutCubic", lambda v: in_out(v, lambda u: u ** 3 / 2, lambda u: ((u - 2) ** 3 + 2) / 2)),
    ("EaseInQuart", lambda v: v ** 4),
    ("EaseOutQuart", lambda v: -((v - 1) ** 4 - 1)),
    ("EaseInOutQuart", lambda v: in_out(v, lambda u: u ** 4 / 2, lambda u: -((u - 2) ** 4 - 2) / 2)),
    ("EaseInQuint", lambda v: v ** 5),
    ("EaseOutQuint", lambda v: (v - 1) ** 5 + 1),
    ("EaseInOutQuint", lambda v: in_out(v, lambda u: u ** 5 / 2, lambda u: ((u - 2) ** 5 + 2) / 2)),
    ("EaseInSine", lambda v: 1 - math.cos(v * HALF_PI)),
    ("EaseOutSine", lambda v: math.sin(v * HALF_PI)),
    ("EaseInOutSine", lambda v: -(math.cos(PI * v) - 1) / 2),
    ("EaseInExpo", lambda v: 2 ** (10 * (v - 1))),
    ("EaseOutExpo", lambda v: 1 - 2 ** (-10 * v)),
    ("EaseInOutExpo", lambda v: in_out(v, lambda u: 2 ** (10 * (u - 1)) / 2, lambda u: (2 - 2 ** (-10 * (u - 1))) / 2)),
    ("EaseInCirc", lambda v: -(math.sqrt(1 - v * v) - 1)),
    ("EaseOutCirc", lambda v: math.sqrt(1 - (v - 1) ** 2)),
    ("EaseInOutCirc", lambda v: in_out(v, lambda u: -(math.sqrt(1 - u * u) - 1) / 2,
                                      lambda u: (math.sqrt(1 - (u - 2) ** 2) + 1) / 2)),
    ("Linear", lambda v: min(max(v, 0.0), 1.0)),
    ("Spring", lambda v: spring(v)),
    ("EaseOutBounce", lambda v: bounce(v)),
    ("EaseInBack", lambda v: v * v * ((BACK + 1) * v - BACK)),
    ("EaseOutBack", lambda v: (v - 1) ** 2 * ((BACK + 1) * (v - 1) + BACK) + 1),
    ("EaseInOutBack", lambda v: in_out(v, lambda u: u * u * ((BACK_IN_OUT + 1) * u - BACK_IN_OUT) / 2,
                                      lambda u: ((u - 2) ** 2 * ((BACK_IN_OUT + 1) * (u - 2) + BACK_IN_OUT) + 2) / 2)),
    ("EaseOutElastic", lambda v: elastic(v)),
]


def spring(v):
    v = min(max(v, 0.0), 1.0)
    return (math.sin(v * PI * (0.2 + 2.5 * v ** 3)) * (1 - v) ** 2.2 + v) * (1 + 1.2 * (1 - v))


def bounce(v):
    if v < f32(1 / 2.75):
        return 7.5625 * v * v
    if v < f32(2 / 2.75):
        return 7.5625 * (v - f32(1.5 / 2.75)) ** 2 + 0.75
    if v < f32(2.5 / 2.75):
        return 7.5625 * (v - f32(2.25 / 2.75)) ** 2 + 0.9375
    return 7.5625 * (v - f32(2.625 / 2.75)) ** 2 + 0.984375


def elastic(v):
    if v == 0 or v == 1:
        return v
    return 2 ** (-10 * v) * math.sin((v - f32(0.075)) * TWO_PI / f32(0.3)) + 1


def punch(v):
    if v == 0 or v == 1:
        return 0.0
    return 2 ** (-10 * v) * math.sin(v * TWO_PI / f32(0.3))


# The progress values of each row, as the float literals of the C# table.
POINTS = [0.0, 1.0, 2.0 ** -24, 1 - 2.0 ** -24, 0.5, f32(0.49999997)]


def main():
    for name, curve in CURVES:
        values = ", ".join(repr(curve(v)) for v in POINTS)
        print('            new object[] { "%s", new double[] { %s } },' % (name, values))
    print("punch", [repr(punch(v)) for v in POINTS])
    for threshold in (1 / 2.75, 2 / 2.75, 2.5 / 2.75):
        t = f32(threshold)
        below = struct.unpack("f", struct.pack("i", struct.unpack("i", struct.pack("f", t))[0] - 1))[0]
        print("bounce at", repr(t), repr(bounce(t)), "below", repr(below), repr(bounce(below)))


if __name__ == "__main__":
    main()
