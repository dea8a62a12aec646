#include "root_finder.h"

#include <bit>
#include <cmath>

#include "failure.h"
#include "sincos.h"

namespace ctg {

namespace {

// StoreDouble, inlined into the residual and the steps.
[[gnu::always_inline]] inline double Store(Extended value) {
    if (std::fabs(value) >= kDoubleOverflowThreshold) ThrowOverflow();
    return static_cast<double>(value);
}

}  // namespace

double StoreDouble(Extended value) { return Store(value); }

namespace {

struct OwnFunctions {
    [[gnu::always_inline]] static SinCosResult Of(Extended p) { return SinCos(p); }
};

struct CLibraryFunctions {
    static SinCosResult Of(Extended p) { return {std::sin(p), std::cos(p)}; }
};

template <class Functions>
[[gnu::always_inline]] inline double ResidualWith(double W, double h, double L) {
    // One p serves sine and cosine.
    const Extended p = static_cast<Extended>(W) * L;
    const SinCosResult sc = Functions::Of(p);
    const Extended C = sc.cos;
    const Extended N = C * h;
    const Extended S = sc.sin;
    // sin p is zero only for p == 0 (W == 0): the product of two non-zero
    // doubles cannot underflow to zero in the extended range.
    if (S == 0) {
        if (N == 0) ThrowInvalidOperation();  // 0 / 0
        ThrowDivisionByZero();
    }
    const Extended Q = N / S;
    const Extended R = Q - W;
    return Store(R);
}

// (t*pi)/L, in extended. It cannot fault: L != 0 is checked first, and
// |t*pi/L| < 2^31 * 4 / 2^-1074 stays far inside the extended range.
Extended BranchStart(int32_t t, double L) { return static_cast<Extended>(t) * kPi / L; }

// (t*pi)/L + offset: t*pi and the division in extended, the offset added in
// extended, the sum stored as a double.
double BranchPoint(int32_t t, double L, Extended offset) { return Store(BranchStart(t, L) + offset); }

// n = round(ln(delta / tol) / ln 2), halves to even.
int32_t StepCount(double delta) {
    const Extended q = static_cast<Extended>(delta) / BisectionTolerance;
    if (q < 0) ThrowInvalidOperation();    // logarithm of a negative number
    if (q == 0) ThrowDivisionByZero();     // ln 0
    const Extended ratio = std::log(q) / std::log(static_cast<Extended>(2));
    // The rounding mode is to nearest, so nearbyint rounds halves to even.
    return static_cast<int32_t>(std::nearbyint(ratio));
}

bool Same(double x, double y) { return std::bit_cast<uint64_t>(x) == std::bit_cast<uint64_t>(y); }

template <class Functions>
RootResult Literal(int32_t k, double h, double L, RootTrace& tr) {
    auto residual = [&](double W) {
        ++tr.residuals;
        return ResidualWith<Functions>(W, h, L);
    };

    const int32_t t = k - 1;
    // Step 1: the first half-width.
    if (L == 0) ThrowDivisionByZero();
    double delta = Store(kQuarterPi / L);

    // Steps 2-4: halve towards the start of the branch until the test point
    // has a positive residual.
    double x = BranchPoint(t, L, delta);
    while (!(residual(x) > 0)) {
        if (delta == 0) {
            // delta halves to itself and x is already the double at the start
            // of the branch: every further pass would repeat this one.
            throw SeparationError(k);
        }
        delta = Store(static_cast<Extended>(delta) / 2);
        ++tr.halvings;
        x = BranchPoint(t, L, delta);
    }

    // Step 5: the bracket [a, b], of width delta, holds the root: a is the last
    // test point (positive residual); b is the previous one, or the middle of
    // the branch, where the residual is not positive.
    double a = BranchPoint(t, L, delta);
    double b = BranchPoint(t, L, 2 * static_cast<Extended>(delta));
    double c = b;

    // Step 6.
    const int32_t n = StepCount(delta);
    tr.steps = n;

    // Step 7: n steps, A afresh in every one.
    for (int32_t i = 0; i < n; ++i) {
        const double A = residual(a);
        const double B = residual(c);
        // The extended product of two doubles can neither underflow to zero
        // nor overflow, so this is exactly "same sign, both non-zero".
        if (static_cast<Extended>(B) * A > 0) {
            a = c;
        } else {
            b = c;
        }
        c = Store((static_cast<Extended>(a) + b) / 2);
        ++tr.stepsRun;
    }

    // Step 8.
    RootResult result;
    result.root = c;
    result.absoluteError = residual(c);
    result.relativeError = std::fabs(static_cast<Extended>(residual(c)) / c);
    return result;
}

// The engine. It performs the literal algorithm's evaluations in the same
// order, except those at a double whose residual is already known; a residual
// is a pure function of its double argument, so a skipped evaluation would have
// given the same value and could not have failed (the earlier one did not).
// Hence the first failing evaluation, if any, is the literal algorithm's first
// failing one, with the same message, and every sign test sees the same
// values. Every other operation that can fail (delta, the test points, the
// bracket ends, the step count) is performed exactly as there, in the same
// order.
template <class Functions>
RootResult Engine(int32_t k, double h, double L, RootTrace& tr) {
    auto residual = [&](double W) {
        ++tr.residuals;
        return ResidualWith<Functions>(W, h, L);
    };

    const int32_t t = k - 1;
    if (L == 0) ThrowDivisionByZero();
    double delta = Store(kQuarterPi / L);
    const Extended start = BranchStart(t, L);

    // The bracket search. Once delta is below half a spacing of the doubles at
    // x, the test point stays the same double: its residual is known.
    double x = Store(start + delta);
    double rx = residual(x);
    double previous = 0, rPrevious = 0;  // the last test point that failed the test
    bool havePrevious = false;
    while (!(rx > 0)) {
        if (delta == 0) throw SeparationError(k);
        delta = Store(static_cast<Extended>(delta) / 2);
        ++tr.halvings;
        previous = x;
        rPrevious = rx;
        havePrevious = true;
        x = Store(start + delta);
        if (!Same(x, previous)) rx = residual(x);
    }

    // The bracket: a is the last test point, b (as a rule) the one before it.
    double a = Store(start + delta);
    double ra = rx;  // a == x: the same operations on the same operands
    double b = Store(start + 2 * static_cast<Extended>(delta));
    bool haveRb = havePrevious && Same(b, previous);
    double rb = rPrevious;
    double c = b;

    const int32_t n = StepCount(delta);
    tr.steps = n;

    // The residual at c: c is a new double or one of the bracket ends.
    auto residualAtC = [&]() {
        if (Same(c, a)) return ra;
        if (haveRb && Same(c, b)) return rb;
        return residual(c);
    };

    for (int32_t i = 0; i < n; ++i) {
        const double B = residualAtC();
        const double a0 = a, b0 = b, c0 = c;
        if (static_cast<Extended>(B) * ra > 0) {
            a = c;
            ra = B;
        } else {
            b = c;
            rb = B;
            haveRb = true;
        }
        c = Store((static_cast<Extended>(a) + b) / 2);
        ++tr.stepsRun;
        // The step maps (a, b, c) to itself: every remaining step would too.
        if (Same(a, a0) && Same(b, b0) && Same(c, c0)) break;
    }

    RootResult result;
    result.root = c;
    result.absoluteError = residualAtC();
    result.relativeError = std::fabs(static_cast<Extended>(result.absoluteError) / c);
    return result;
}

RootTrace& Reset(RootTrace* trace, RootTrace& local) {
    RootTrace& tr = trace ? *trace : local;
    tr = RootTrace{};
    return tr;
}

}  // namespace

double Residual(double W, double h, double L) { return ResidualWith<OwnFunctions>(W, h, L); }

double Residual(double W, double h, double L, SineCosine functions) {
    return functions == SineCosine::Own ? ResidualWith<OwnFunctions>(W, h, L)
                                        : ResidualWith<CLibraryFunctions>(W, h, L);
}

RootResult FindRootLiteral(int32_t k, double h, double L, RootTrace* trace) {
    return FindRootLiteral(k, h, L, SineCosine::CLibrary, trace);
}

RootResult FindRootLiteral(int32_t k, double h, double L, SineCosine functions, RootTrace* trace) {
    RootTrace local;
    RootTrace& tr = Reset(trace, local);
    return functions == SineCosine::Own ? Literal<OwnFunctions>(k, h, L, tr)
                                        : Literal<CLibraryFunctions>(k, h, L, tr);
}

RootResult FindRoot(int32_t k, double h, double L, RootTrace* trace) {
    return FindRoot(k, h, L, SineCosine::Own, trace);
}

RootResult FindRoot(int32_t k, double h, double L, SineCosine functions, RootTrace* trace) {
    RootTrace local;
    RootTrace& tr = Reset(trace, local);
    return functions == SineCosine::Own ? Engine<OwnFunctions>(k, h, L, tr)
                                        : Engine<CLibraryFunctions>(k, h, L, tr);
}

}  // namespace ctg
