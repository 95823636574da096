#!/bin/bash
# The finder's time to find and confirm a minibrot (mirabo-render --find, no picture): the
# real minibrots of the classic set nearest -2 (period p lies near -2 + π²/4^p and is about
# (π²/4^p)² across), from a view an eighth of that distance high, at growing periods and
# depths (the minibrot twice as deep as the view). Prints the period, the height of the view
# searched, the height of the view found and the seconds (the whole program, one thread).
# Usage: bench/finder.sh [PROGRAM_FOLDER] (default build/Mirabo)
render="${1:-build/Mirabo}/mirabo-render"
[ -x "$render" ] || { echo "no $render" >&2; exit 1; }
tip() { # p -> "centre height"
  python3 -c "
from decimal import Decimal as D, getcontext; getcontext().prec = 2 * $1 + 60
e = D('9.869604401089358618834490999876151135313699407240790626413349376') / D(4) ** $1
print(format(D(-2) + e, '.' + str($1 + 30) + 'e'), format(e / 8, '.5e'))"
}
printf '%-28s %-10s %-12s %-14s %s\n' view period "view height" "found height" seconds
for p in 166 500 1000 1660; do
  read -r centre height < <(tip $p)
  start=$(date +%s.%N)
  out=$("$render" --find minibrot --centre "$centre" 0 --height "$height" --iterations $((p + 1000)))
  end=$(date +%s.%N)
  printf '%-28s %-10s %-12s %-14s %.2f\n' "tip of the set, p=$p" "$(echo "$out" | cut -d' ' -f2)" \
    "$height" "${out##* height }" "$(echo "$end - $start" | bc)"
done
