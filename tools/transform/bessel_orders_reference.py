#!/usr/bin/python3
"""Reference values of J_n(x) for the test of transform::bessel_jn_orders.

Writes tests/transform/bessel_orders_reference.txt: lines "x n J_n(x) scale",
J_n(x) by mpmath at 40 digits, scale = sqrt(J_n^2 + Y_n^2) (the modulus) where
n < x and |J_n(x)| elsewhere, the size a rounding error of the recurrence is
measured against (near a zero of J_n in the oscillatory range the modulus, not
J_n itself); values below 1e-300 are written as zero.  Arguments 1e-3 .. 1e5 (three per decade, every argument exact
in binary64), the switch between the upward recurrence and Miller's (x on both
sides of n = 50, 120, 320), x just above 1000 (where the C++ library's
asymptotic expansion is used at every order); orders 0 .. 24, then every 7th,
and the orders next to x and to 320.

Run from the repository root (about 20 s):
  /usr/bin/python3 tools/transform/bessel_orders_reference.py > tests/transform/bessel_orders_reference.txt
"""
import mpmath

mpmath.mp.dps = 40

xs = set()
for d in range(-3, 5):
    for m in (1.0, 2.15, 4.64):
        xs.add(float(f"{m}e{d}"))
xs.add(1e5)
for n in (50, 120, 320):
    for f in (0.97, 0.999, 1.0, 1.001, 1.03):
        xs.add(float(n * f))
xs.update([1000.5, 1001.0, 1500.0, 3.75, 17.3, 0.0125])

print("# x n J_n(x) scale (mpmath, 40 digits; tools/transform/bessel_orders_reference.py)")
for x in sorted(xs):
    X = mpmath.mpf(x)
    orders = set(range(25)) | set(range(25, 321, 7)) | {318, 319, 320}
    for k in range(-2, 3):
        if 0 <= int(x) + k <= 320:
            orders.add(int(x) + k)
    for n in sorted(orders):
        j = mpmath.besselj(n, X)
        if n < x:
            scale = mpmath.sqrt(j * j + mpmath.bessely(n, X) ** 2)
        else:
            scale = abs(j)
        if abs(j) < 1e-300:  # below the normal range of binary64: written as zero
            print(f"{x!r} {n} 0 0")
        else:
            print(f"{x!r} {n} {mpmath.nstr(j, 20, min_fixed=0, max_fixed=0)} {mpmath.nstr(scale, 6, min_fixed=0, max_fixed=0)}")
