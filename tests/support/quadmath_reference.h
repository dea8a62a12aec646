// libquadmath, the high-precision reference of the sine and cosine checks.
#pragma once

// libquadmath; its header lies in GCC's own include directory, which other
// compilers do not search, so the few functions used are declared otherwise.
#if __has_include(<quadmath.h>)
#include <quadmath.h>
#else
extern "C" {
__float128 sinq(__float128);
__float128 cosq(__float128);
__float128 acosq(__float128);
__float128 fabsq(__float128);
__float128 frexpq(__float128, int*);
__float128 ldexpq(__float128, int);
}
#endif
