#include "root_finder.h"

#include <cmath>

#include "failure.h"

namespace ctg {

double StoreDouble(Extended value) {
    if (std::fabs(value) >= kDoubleOverflowThreshold) ThrowOverflow();
    return static_cast<double>(value);
}

double Residual(double W, double h, double L) {
    // One p serves sine and cosine.
    const Extended p = static_cast<Extended>(W) * L;
    const Extended C = std::cos(p);
    const Extended N = C * h;
    const Extended S = std::sin(p);
    // sin p is zero only for p == 0 (W == 0): the product of two non-zero
    // doubles cannot underflow to zero in the extended range.
    if (S == 0) {
        if (N == 0) ThrowInvalidOperation();  // 0 / 0
        ThrowDivisionByZero();
    }
    const Extended Q = N / S;
    const Extended R = Q - W;
    return StoreDouble(R);
}

namespace {

// (t*pi)/L + offset: t*pi and the division in extended, the offset added in
// extended, the sum stored as a double.
double BranchPoint(int32_t t, double L, Extended offset) {
    const Extended start = static_cast<Extended>(t) * kPi / L;
    return StoreDouble(start + offset);
}

// n = round(ln(delta / tol) / ln 2), halves to even.
int32_t StepCount(double delta) {
    const Extended q = static_cast<Extended>(delta) / BisectionTolerance;
    if (q < 0) ThrowInvalidOperation();    // logarithm of a negative number
    if (q == 0) ThrowDivisionByZero();     // ln 0
    const Extended ratio = std::log(q) / std::log(static_cast<Extended>(2));
    // The rounding mode is to nearest, so nearbyint rounds halves to even.
    return static_cast<int32_t>(std::nearbyint(ratio));
}

}  // namespace

RootResult FindRootLiteral(int32_t k, double h, double L, RootTrace* trace) {
    RootTrace local;
    RootTrace& tr = trace ? *trace : local;
    tr = RootTrace{};
    auto residual = [&](double W) {
        ++tr.residuals;
        return Residual(W, h, L);
    };

    const int32_t t = k - 1;
    // Step 1: the first half-width.
    if (L == 0) ThrowDivisionByZero();
    double delta = StoreDouble(kQuarterPi / L);

    // Steps 2-4: halve towards the start of the branch until the test point
    // has a positive residual.
    double x = BranchPoint(t, L, delta);
    while (!(residual(x) > 0)) {
        if (delta == 0) {
            // delta halves to itself and x is already the double at the start
            // of the branch: every further pass would repeat this one.
            throw SeparationError(k);
        }
        delta = StoreDouble(static_cast<Extended>(delta) / 2);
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
        c = StoreDouble((static_cast<Extended>(a) + b) / 2);
    }

    // Step 8.
    RootResult result;
    result.root = c;
    result.absoluteError = residual(c);
    result.relativeError = std::fabs(static_cast<Extended>(residual(c)) / c);
    return result;
}

RootResult FindRoot(int32_t k, double h, double L, RootTrace* trace) {
    return FindRootLiteral(k, h, L, trace);
}

}  // namespace ctg
