#!/usr/bin/env python3
"""Derives the constants of solver/sincos.cpp and checks the bound of its
argument reduction.

Prints, as C++ source lines:
  - 2/pi as four 64-bit limbs (256 bits after the binary point, truncated);
  - pi/2 as two 64-bit limbs (a 128-bit fixed-point number, 127 fraction bits,
    truncated);
  - the coefficients of the sine and cosine kernel polynomials, each rounded to
    the nearest extended value, as exact hexadecimal literals.

With --worst it also prints, for every binade [2^e, 2^(e+1)) of extended
arguments, a lower bound on |p*2/pi - N| over all extended p in that binade
(N the nearest integer), from the continued fraction of 2^(e-63)*2/pi: the
smallest distance to an integer of m*alpha over 0 < m < 2^64 is reached at a
convergent denominator (best approximations), and the binade's significands m
lie in [2^63, 2^64).

Needs python3-mpmath.
"""
import sys
from mpmath import mp, mpf, pi, floor, nint

mp.prec = 2000


def limbs(value, count):
    """value is a non-negative integer of at most 64*count bits; most significant first."""
    out = []
    for i in range(count - 1, -1, -1):
        out.append((value >> (64 * i)) & ((1 << 64) - 1))
    return out


def extended_literal(x):
    """The extended value nearest to x (ties to even) as an exact hex literal."""
    x = mpf(x)
    sign = "-" if x < 0 else ""
    x = abs(x)
    e = int(mp.floor(mp.log(x, 2)))
    # Make sure 2^e <= x < 2^(e+1) despite rounding of the logarithm.
    while mpf(2) ** e > x:
        e -= 1
    while mpf(2) ** (e + 1) <= x:
        e += 1
    scaled = x * mpf(2) ** (63 - e)
    m = int(floor(scaled))
    frac = scaled - m
    if frac > 0.5 or (frac == 0.5 and m % 2 == 1):
        m += 1
    if m == 1 << 64:
        m >>= 1
        e += 1
    return "%s0x%016Xp%dL" % (sign, m, e - 63)


def literal_value(text):
    """The value of a literal printed by extended_literal."""
    body = text.rstrip("L")
    sign = -1 if body.startswith("-") else 1
    body = body.lstrip("-")
    m, e = body[2:].split("p")
    return sign * mpf(int(m, 16)) * mpf(2) ** int(e)


def main():
    two_over_pi = int(floor(2 / pi * mpf(2) ** 256))
    print("// 2/pi = sum of kTwoOverPi[i] * 2^(-64*(i+1)), truncated after 256 bits")
    print("constexpr uint64_t kTwoOverPi[4] = {")
    print("    " + ", ".join("0x%016Xull" % l for l in limbs(two_over_pi, 4)) + "};")
    half_pi = int(floor(pi / 2 * mpf(2) ** 127))
    print("// pi/2 = (kHalfPi[0] * 2^64 + kHalfPi[1]) * 2^-127, truncated")
    print("constexpr uint64_t kHalfPi[2] = {")
    print("    " + ", ".join("0x%016Xull" % l for l in limbs(half_pi, 2)) + "};")
    # Kernel polynomials: near-minimax (Chebyshev interpolation) fits on
    # 0 <= z <= (pi/4)^2 (a little beyond, for reduced arguments that exceed
    # pi/4 by rounding) of
    #   S(z) = (sin r - r) / r^3        and   C(z) = (cos r - 1 + r^2/2) / r^4,
    # z = r^2, so that sin r = r + r^3 S(z) and cos r = 1 - z/2 + z^2 C(z).
    zmax = (pi / 4) ** 2 * (1 + mpf(2) ** -20)

    def sine_part(z):
        if z == 0:
            return mpf(-1) / 6
        r = mp.sqrt(z)
        return (mp.sin(r) - r) / (z * r)

    def cosine_part(z):
        if z == 0:
            return mpf(1) / 24
        r = mp.sqrt(z)
        return (mp.cos(r) - 1 + z / 2) / (z * z)

    # The leading coefficients carry the full 64-bit significand; the others are
    # rounded to double (they contribute less than 2^-11 of the result, so the
    # double rounding costs below 2^-64 of it) because an extended constant
    # costs a slow 80-bit load and a double one does not. The bound printed is
    # measured on a fine grid with the rounded coefficients.
    for name, f, terms, wide, value in (
            ("kSin", sine_part, 8, 3, lambda z: mp.sin(mp.sqrt(z))),
            ("kCos", cosine_part, 7, 2, lambda z: mp.cos(mp.sqrt(z)))):
        poly = mp.chebyfit(f, [0, zmax], terms)
        rounded = []
        texts = []
        for i, c in enumerate(reversed(poly)):  # lowest degree first
            if i < wide:
                texts.append(extended_literal(c))
                rounded.append(literal_value(texts[-1]))
            else:
                d = float(c)
                texts.append(d.hex())
                rounded.append(mpf(d))
        worst = mpf(0)
        for i in range(1, 2001):
            z = zmax * i / 2000
            pz = sum(c * z ** k for k, c in enumerate(rounded))
            r = mp.sqrt(z)
            approx = r + r * z * pz if name == "kSin" else 1 - z / 2 + z * z * pz
            worst = max(worst, abs(approx / value(z) - 1))
        print("// %s: %d coefficients, lowest degree first; relative error of the kernel below 2^%.1f"
              % (name, terms, float(mp.log(worst, 2))))
        print("constexpr Extended %s[%d] = {" % (name, terms))
        for i, t in enumerate(texts):
            print("    %s%s," % (t, "" if i < wide else ""))
        print("};")
    print("// quarter pi, the bound of the kernels")
    print("    %s" % extended_literal(pi / 4))

    if "--worst" in sys.argv:
        print("// e: lower bound of |p*2/pi - N| for p in [2^e, 2^(e+1)), as log2")
        overall = None
        for e in range(-1, 63):
            alpha = mpf(2) ** (e - 63) * 2 / pi
            # Continued fraction of alpha; convergent denominators q_k.
            a = alpha
            q_prev, q = 0, 1   # q_{-1}, q_0 ... (q_{-2}=1, q_{-1}=0 convention)
            p_prev, p = 1, 0
            best = None
            x = a
            h_prev, h = 0, 1  # numerators
            k_prev, k = 1, 0  # denominators
            while True:
                ai = int(floor(x))
                h_prev, h = h, ai * h + h_prev
                k_prev, k = k, ai * k + k_prev
                if k >= 1 << 64:
                    break
                if k > 0:
                    d = abs(k * alpha - nint(k * alpha))
                    if best is None or d < best:
                        best = d
                frac = x - ai
                if frac == 0:
                    break
                x = 1 / frac
            lb = float(mp.log(best, 2))
            overall = lb if overall is None else min(overall, lb)
            print("//   e=%2d: 2^%.2f" % (e, lb))
        print("// smallest over the range: 2^%.2f" % overall)


if __name__ == "__main__":
    main()
