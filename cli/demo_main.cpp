// Prints the first roots of W = ctg(W) (h = L = 1) with their residuals.
#include <charconv>
#include <cstdio>

#include "fp_env.h"
#include "root_finder.h"

int main() {
    ctg::SetFloatingPointEnvironment();
    for (int k = 1; k <= 10; ++k) {
        const ctg::RootResult r = ctg::FindRoot(k, 1.0, 1.0);
        char w[64], d[64], f[64];
        *std::to_chars(w, w + 63, r.root).ptr = 0;
        *std::to_chars(d, d + 63, r.absoluteError).ptr = 0;
        *std::to_chars(f, f + 63, r.relativeError, std::chars_format::scientific, 3).ptr = 0;
        std::printf("W(%d)=%s  d=%s  f=%s\n", k, w, d, f);
    }
}
