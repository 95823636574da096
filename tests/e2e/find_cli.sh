# mirabo-render --find as a script uses it: the line it prints, the view it renders (the
# minibrot found in the middle third of the picture, at the top and far below double's
# precision), a spiral centre, and exit status 3 with one line when the view holds nothing.
source "$(dirname "$0")/lib.bash"
render="$PROGRAM_FOLDER/mirabo-render"

# The never-escaping pixels (index 255) of a W x H indices file all lie in the middle third
# of each axis, and there are some. (An odd number of rows keeps the real axis, all of it
# inside below 1/4, between two rows.)
inside_middle_third() { # file, width, height
  tail -c $(($2 * $3)) "$1" | od -An -tu1 -v -w"$2" | awk -v w="$2" -v h="$3" '
    { for (c = 1; c <= NF; c++) if ($c == 255) { n++; if (c - 1 < w / 3 || c - 1 >= 2 * w / 3 || NR - 1 < h / 3 || NR - 1 >= 2 * h / 3) out++ } }
    END { printf "%d inside, %d outside the middle third\n", n, out; exit !(n > 0 && out == 0) }'
}

line_re='^period [0-9]+ centre -?[0-9.]+e[-+][0-9]+ -?[0-9.]+e[-+][0-9]+ height [0-9.]+e[-+][0-9]+$'

# The period-3 minibrot from a view beside it.
out=$("$render" --find minibrot --centre -1.7549 0.001 --height 0.01 --iterations 500 --size 96x71 \
  --indices "$WORK/p3.pgm") || fail "--find minibrot exit status $?"
echo "$out"
[[ $out =~ $line_re ]] || fail "line '$out'"
[[ $out == "period 3 "* ]] || fail "expected period 3: $out"
inside_middle_third "$WORK/p3.pgm" 96 71 || fail "period 3 not framed"

# Real minibrots near -2 whose size is about 1e-20, 1e-100 and 1e-300 (period p lies near
# -2 + π²/4^p and is about (π²/4^p)² across), found from a view an eighth of that distance
# wide and rendered in their framing view.
for p in 17 84 250; do
  read -r centre height < <(python3 -c "
from decimal import Decimal as D, getcontext; getcontext().prec = 700
e = D('9.869604401089358618834490999876151135313699407240790626413349376') / D(4) ** $p
print(format(D(-2) + e, '.650e'), format(e / 8, '.5e'))")
  out=$("$render" --find minibrot --centre "$centre" 0 --height "$height" --iterations 20000 \
    --size 96x71 --indices "$WORK/deep$p.pgm") || fail "--find at period near $p: exit status $?"
  echo "${out:0:60}... ${out##* height }"
  [[ $out =~ $line_re ]] || fail "line '${out:0:200}'"
  inside_middle_third "$WORK/deep$p.pgm" 96 71 || fail "minibrot near period $p not framed"
done

# A spiral centre: the point of preperiod 4 and period 1 near 0.956i.
out=$("$render" --find spiral --centre -0.1 0.95 --height 0.1 --iterations 500) ||
  fail "--find spiral exit status $?"
echo "$out"
[[ $out == "period 1 centre -1.01096363845622"*" 9.5628651080914"*" preperiod 4" ]] ||
  fail "spiral line '$out'"

# Nothing to find: exit status 3 and one line naming the program.
"$render" --find minibrot --centre 2 2 --height 0.01 >"$WORK/out" 2>"$WORK/err"
code=$?
[ "$code" = 3 ] || fail "nothing to find: exit status $code, expected 3"
[ ! -s "$WORK/out" ] || fail "nothing to find printed '$(cat "$WORK/out")'"
[ "$(wc -l <"$WORK/err")" = 1 ] && grep -q '^mirabo-render: No minibrot' "$WORK/err" ||
  fail "nothing to find said '$(cat "$WORK/err")'"
# A formula without a finder, and a target it does not know: bad options.
"$render" --find minibrot --formula 6 2>"$WORK/err"
[ $? = 2 ] || fail "formula 6 with --find: expected exit status 2"
"$render" --find bulb 2>"$WORK/err"
[ $? = 2 ] || fail "--find bulb: expected exit status 2"
echo "find: ok"
