// The C library's <math.h>, completed with the long double functions (and the float ones
// that Wine's header leaves out on i386) that libc++'s <cmath> brings into std. In this ABI
// long double is double, so each forwards to the double function. Used by every C++ source of
// the MSVC-ABI build.
#ifndef CORVANE_PLATFORM_MSVC_INCLUDE_MATH_H_
#define CORVANE_PLATFORM_MSVC_INCLUDE_MATH_H_

#include_next <math.h>

#ifdef __cplusplus
// The long double wrappers cast each floating argument to double, call the double function and let
// its result widen back, so they have double's precision and range and treat NaN, infinity and
// domain errors as that function does. long double stays a distinct type in C++ even when it has
// double's format, so the casts make the double function the exact match when overloads are in
// scope. The float functions at the end work by narrowing instead. erfc is declared by hand, with
// C linkage, because erfcl and erfcf both call it.
extern "C" double __cdecl erfc(double);

extern "C++" {

inline long double acosl(long double x) {
  return acos(static_cast<double>(x));
}
inline long double acoshl(long double x) {
  return acosh(static_cast<double>(x));
}
inline long double asinl(long double x) {
  return asin(static_cast<double>(x));
}
inline long double asinhl(long double x) {
  return asinh(static_cast<double>(x));
}
inline long double atanl(long double x) {
  return atan(static_cast<double>(x));
}
inline long double atanhl(long double x) {
  return atanh(static_cast<double>(x));
}
// Takes negative input, unlike a power of one third: -27 gives -3, where pow would give NaN.
inline long double cbrtl(long double x) {
  return cbrt(static_cast<double>(x));
}
inline long double ceill(long double x) {
  return ceil(static_cast<double>(x));
}
inline long double cosl(long double x) {
  return cos(static_cast<double>(x));
}
inline long double coshl(long double x) {
  return cosh(static_cast<double>(x));
}
inline long double erfl(long double x) {
  return erf(static_cast<double>(x));
}
// Not replaceable by 1 - erfl(x): at x = 6 erf rounds to 1 and the difference is 0, while erfc
// still gives about 2.15e-17.
inline long double erfcl(long double x) {
  return erfc(static_cast<double>(x));
}
inline long double expl(long double x) {
  return exp(static_cast<double>(x));
}
inline long double exp2l(long double x) {
  return exp2(static_cast<double>(x));
}
// Keeps small results that expl(x) - 1 loses: for x = 1e-20 this gives 1e-20, the subtraction 0.
inline long double expm1l(long double x) {
  return expm1(static_cast<double>(x));
}
inline long double fabsl(long double x) {
  return fabs(static_cast<double>(x));
}
inline long double floorl(long double x) {
  return floor(static_cast<double>(x));
}
inline long double lgammal(long double x) {
  return lgamma(static_cast<double>(x));
}
inline long double logl(long double x) {
  return log(static_cast<double>(x));
}
inline long double log10l(long double x) {
  return log10(static_cast<double>(x));
}
inline long double log1pl(long double x) {
  return log1p(static_cast<double>(x));
}
inline long double log2l(long double x) {
  return log2(static_cast<double>(x));
}
// Gives the binary exponent as a floating value, 3 for x = 10; ilogbl gives the same exponent as
// an int.
inline long double logbl(long double x) {
  return logb(static_cast<double>(x));
}
inline long double nearbyintl(long double x) {
  return nearbyint(static_cast<double>(x));
}
inline long double sinl(long double x) {
  return sin(static_cast<double>(x));
}
inline long double sinhl(long double x) {
  return sinh(static_cast<double>(x));
}
inline long double sqrtl(long double x) {
  return sqrt(static_cast<double>(x));
}
inline long double tanl(long double x) {
  return tan(static_cast<double>(x));
}
inline long double tanhl(long double x) {
  return tanh(static_cast<double>(x));
}
inline long double tgammal(long double x) {
  return tgamma(static_cast<double>(x));
}
// The first parameter is the ordinate, despite being called x: atan2l(1, -1) is three quarters of
// pi.
inline long double atan2l(long double x, long double y) {
  return atan2(static_cast<double>(x), static_cast<double>(y));
}
inline long double fdiml(long double x, long double y) {
  return fdim(static_cast<double>(x), static_cast<double>(y));
}
inline long double fmaxl(long double x, long double y) {
  return fmax(static_cast<double>(x), static_cast<double>(y));
}
inline long double fminl(long double x, long double y) {
  return fmin(static_cast<double>(x), static_cast<double>(y));
}
// The result takes the sign of x, since the quotient is truncated: fmodl(7, 2) is 1.
inline long double fmodl(long double x, long double y) {
  return fmod(static_cast<double>(x), static_cast<double>(y));
}
// Avoids the overflow of squaring by hand: 3e200 and 4e200 give 5e200, though their squares exceed
// double's range.
inline long double hypotl(long double x, long double y) {
  return hypot(static_cast<double>(x), static_cast<double>(y));
}
inline long double nextafterl(long double x, long double y) {
  return nextafter(static_cast<double>(x), static_cast<double>(y));
}
inline long double powl(long double x, long double y) {
  return pow(static_cast<double>(x), static_cast<double>(y));
}
// Rounds the quotient to nearest, ties to even, so it can differ from fmodl: 7 / 2 = 3.5 becomes
// 4, and 7 - 4 * 2 gives -1.
inline long double remainderl(long double x, long double y) {
  return remainder(static_cast<double>(x), static_cast<double>(y));
}
// Splits x into a fraction and a power of two, which ldexpl joins again: 8 gives 0.5 with *e = 4.
inline long double frexpl(long double x, int* e) {
  return frexp(static_cast<double>(x), e);
}
inline long double ldexpl(long double x, int e) {
  return ldexp(static_cast<double>(x), e);
}
inline long double modfl(long double x, long double* i) {
  // modf needs a double to write to, and a long double* does not convert to double*, so the whole
  // part goes through this local. Both parts keep the sign of x: -3.75 stores -3 and returns
  // -0.75.
  double whole = 0;
  const double rest = modf(static_cast<double>(x), &whole);
  *i = whole;
  return rest;
}
inline int ilogbl(long double x) {
  return ilogb(static_cast<double>(x));
}
inline long double remquol(long double x, long double y, int* q) {
  return remquo(static_cast<double>(x), static_cast<double>(y), q);
}
inline long double scalbnl(long double x, int e) {
  return scalbn(static_cast<double>(x), e);
}
inline long double scalblnl(long double x, long e) {
  return scalbln(static_cast<double>(x), e);
}
// nextafter serves here because y loses nothing in the cast when both types share one format.
inline long double nexttowardl(long double x, long double y) {
  return nextafter(static_cast<double>(x), static_cast<double>(y));
}
inline float nexttowardf(float x, long double y) {
  return nextafterf(x, static_cast<float>(y));
}
// Computes in double and rounds once to float, so a tiny tail can vanish: erfc(11) is about
// 1.4e-122, which becomes 0.
inline float erfcf(float x) {
  return static_cast<float>(erfc(x));
}
}
#endif

#endif  // CORVANE_PLATFORM_MSVC_INCLUDE_MATH_H_
