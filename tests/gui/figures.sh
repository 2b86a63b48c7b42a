# Sourced by the measuring scripts. FIGURES_AWK: the start of an awk
# program over lines of KEY=VALUE figures, one line a run: v[KEY, RUN] holds
# each figure, n the number of runs, median(KEY) the median over the runs.
FIGURES_AWK='
    { for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1], NR] = kv[2] } n = NR }
    function median(key,   a, i, j, t) {
      for (i = 1; i <= n; i++) a[i] = v[key, i] + 0
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }'
