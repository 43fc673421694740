#!/usr/bin/env python3
"""Prints the SciPy reference values that test_student_t.cpp, test_verdict.cpp
and test_comparison.cpp hold, for the samples they hold (SciPy 1.10, NumPy
1.24). Run it again after changing a sample and copy what it prints:

    /usr/bin/python3 tests/analysis/reference_values.py
"""

import math

import numpy as np
from scipy import stats


def rotation(n, a, offset=0.0):
    """fmod(i * a, 1) + offset for i = 1..n, as reference_samples.h makes it."""
    return [math.fmod(i * a, 1.0) + offset for i in range(1, n + 1)]


def welch(a, b, level):
    a, b = np.asarray(a), np.asarray(b)
    va, vb = a.var(ddof=1) / len(a), b.var(ddof=1) / len(b)
    df = (va + vb) ** 2 / (va**2 / (len(a) - 1) + vb**2 / (len(b) - 1))
    est = b.mean() - a.mean()
    se = math.sqrt(va + vb)
    # SciPy's statistic is mean(a) - mean(b); its p is the same.
    p = stats.ttest_ind(a, b, equal_var=False).pvalue
    q = stats.t.isf((1 - level) / 2, df)
    return est, se, df, p, est - q * se, est + q * se


def pooled(a, b, level):
    a, b = np.asarray(a), np.asarray(b)
    df = len(a) + len(b) - 2
    v = ((len(a) - 1) * a.var(ddof=1) + (len(b) - 1) * b.var(ddof=1)) / df
    est = b.mean() - a.mean()
    se = math.sqrt(v * (1 / len(a) + 1 / len(b)))
    p = stats.ttest_ind(b, a, equal_var=True).pvalue
    q = stats.t.isf((1 - level) / 2, df)
    return est, se, df, p, est - q * se, est + q * se


def one_sample(d, level):
    d = np.asarray(d)
    est, se, df = d.mean(), d.std(ddof=1) / math.sqrt(len(d)), len(d) - 1
    p = stats.ttest_1samp(d, 0.0).pvalue
    q = stats.t.isf((1 - level) / 2, df)
    return est, se, df, p, est - q * se, est + q * se


def fieller(m_new, m_base, v_new, v_base, cov, t):
    """The roots of (m_base^2 - t^2 v_base) r^2 - 2 (m_new m_base - t^2 cov) r
    + (m_new^2 - t^2 v_new) = 0, for a bounded interval."""
    a = m_base**2 - t * t * v_base
    b = m_new * m_base - t * t * cov
    c = m_new**2 - t * t * v_new
    return sorted(np.roots([a, -2 * b, c]).real)


def show(name, values):
    print(f"{name}: " + ", ".join(repr(float(v)) for v in values))


print("# t quantiles, stats.t.isf(upper, df)")
for df, upper in [(1, 0.025), (3, 0.025), (4.7, 0.0003125), (11, 1e-6), (2.5, 1e-12),
                  (1e6, 0.025), (2.5, 0.025), (10, 0.025), (1000, 0.025), (1, 0.99),
                  (2.5, 0.99), (10, 0.99), (1000, 0.99)]:
    show(f"isf({upper}, {df})", [stats.t.isf(upper, df)])
print("# two-sided p, 2 stats.t.sf(|t|, df)")
for t, df in [(2.0, 3), (-4.5, 7.3), (30.0, 2)]:
    show(f"p({t}, {df})", [2 * stats.t.sf(abs(t), df)])

print("# Welch: estimate, se, df, p, the interval at the level given")
show("welch small", welch([1.1, 2.3, 3.5, 4.2, 5.9], [2.0, 3.1, 6.3, 7.7, 8.4, 9.0], 0.95))
show("welch rotation",
     welch(rotation(40, 0.6180339887498949), rotation(25, 0.4142135623730951, 0.2), 0.99))
print("# pooled: estimate, se, df, p, the 95 % interval")
show("pooled 5 and 9", pooled(rotation(5, 0.41), rotation(9, 0.73, 0.3), 0.95))
show("pooled 2 and 3", pooled(rotation(2, 0.29), rotation(3, 0.37, 1.0), 0.95))
show("pooled 40 and 25",
     pooled(rotation(40, 0.6180339887498949), rotation(25, 0.7548776662466927, 0.05), 0.95))
print("# one sample: estimate, se, df, p, the 95 % interval")
show("one sample", one_sample([0.5, -1.2, 2.3, 3.1, 0.8, 1.9, -0.4, 2.7], 0.95))

print("# Fieller bounds")
t = stats.t.isf(0.025, 4)
show("fieller bounded", fieller(10.5, 9.8, 0.09, 0.16, 0.05, t))

print("# one-way ANOVA: F, p (stats.f_oneway)")
groups = [[1.0, 1.2, 0.9, 1.1], [1.4, 1.5, 1.3], [0.8, 1.0, 0.95, 0.85, 0.9]]
r = stats.f_oneway(*groups)
show("anova", [r.statistic, r.pvalue])

print("# units needed: the least n from current + 1 (at least 2) whose interval fits and,")
print("# beyond the threshold, whose test finds the change with 80 % power")


def needed(e, sd, current, alpha, level, threshold, cap, df_of):
    up, down = math.log1p(threshold), math.log1p(-threshold)
    beyond = e > up or e < down
    room = e - up if e > up else down - e if e < down else min(up - e, e - down)
    for n in range(max(current + 1, 2), cap + 1):
        se, df = sd / math.sqrt(n), df_of(n)
        if stats.t.isf((1 - level) / 2, df) * se > room:
            continue
        if beyond and (stats.t.isf(alpha / 2, df) + stats.t.isf(0.2, df)) * se > abs(e):
            continue
        return n
    return 0


for name, e, sd, current, alpha, level, cap in [
        ("5 % change", math.log(1.05), 0.1, 3, 0.01, 0.95, 1000),
        ("5 % change, 16 tests", math.log(1.05), 0.1, 3, 0.01 / 16, 0.95, 1000),
        ("no change", 0.0, 0.1, 3, 0.01, 0.95, 1000),
        ("no change, 4 looks", 0.0, 0.1, 3, 0.01 / 4, 1 - 0.05 / 4, 1000),
        ("faster 10 %", math.log(0.9), 0.05, 30, 0.01, 0.95, 1000),
        ("beyond the cap", math.log(1.03), 0.2, 3, 0.01, 0.95, 100)]:
    show(f"needed {name}", [needed(e, sd, current, alpha, level, 0.02, cap, lambda n: n - 1)])
