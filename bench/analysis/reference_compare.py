#!/usr/bin/env python3
"""The reference that qxcam compare is timed against: what a pandas and
SciPy script does with two frames CSV files, and less than compare does.

It reads the frame time, loop and segment columns of each run, takes each
loop's median frame time per segment, and per segment tests BASE's loops
against NEW's with Mann-Whitney U and Kolmogorov-Smirnov; no interval, no
adjustment for the many segments, no levels of runs. It prints one line
per segment.

    reference_compare.py BASE.csv NEW.csv
"""

import sys

import pandas as pd
from scipy import stats


def loop_medians(csv):
    frames = pd.read_csv(csv, usecols=["frame_ms", "loop", "segment"])
    return frames.groupby(["segment", "loop"])["frame_ms"].median()


def main():
    base, new = (loop_medians(f) for f in sys.argv[1:3])
    for segment in sorted(set(base.index.get_level_values(0)) | set(new.index.get_level_values(0))):
        a = base.xs(segment, level=0) if segment in base.index.get_level_values(0) else pd.Series()
        b = new.xs(segment, level=0) if segment in new.index.get_level_values(0) else pd.Series()
        if len(a) == 0 or len(b) == 0:
            print(f"{segment} - - -")
            continue
        u = stats.mannwhitneyu(a, b).pvalue
        ks = stats.ks_2samp(a, b).pvalue
        print(f"{segment} {b.median() / a.median():.4f} {u:.3g} {ks:.3g}")


if __name__ == "__main__":
    main()
