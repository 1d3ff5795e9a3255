#!/usr/bin/env bash
# Writes the shape matrix into DIR: for every shape a kqasm listing (SHAPE.kqa) and the same
# work for brandy (SHAPE.bbc), and DIR/shapes.txt with one line per shape: name, operations
# per run, what the operation is. The work is that of bench/programs/arraysort.kqa (bubble
# sort of 2000 numbers, 1 999 000 compares), a string sort of 1500 six-letter names
# (1 124 250 compares) and intloop (S = (S + I*J) AND 32767, here 2 M inner iterations),
# each written in the operand shapes a compiler emits: every element kind, one and two
# dimensions, subscripts as constants, variables, temporaries of the same block and elements
# of another array, targets with computed subscripts, FOR over integer, long, single and
# element variables. (There are no double variables or arrays: doubles are only the
# temporaries every floating record computes in.)
#
# usage: bench/shapes/generate.sh DIR
#        SORT_N=300 NAMES_N=300 LOOP_OUTER=50 bench/shapes/generate.sh DIR   (smaller, for callgrind)
set -euo pipefail
dir="$1"
mkdir -p "$dir"
: > "$dir/shapes.txt"

n=${SORT_N:-2000}
sort_ops=$((n * (n - 1) / 2))

# Fill element %1 of the array (written by $1) with the LCG of arraysort.
fill() {  # $1: the element with %1 as its subscript; $2: DIM statement
  cat <<EOF
.vars int=9 long=9 single=9 string=9
$2
  DIM %a5, {: #$n}
  LET #!1, !1
  FOR #1, #$n, #1, %1, filled
  LET {(* f 0 !1 #75) (+ f 1 t#0 #74) (/ f 2 t#1 #&65537) : t#2}, &3
  LET {(* f 0 &3 #&65537) (- f 1 t#1 t#0) : t#1}, !1
  LET !1, $1
  LET %1, %a5(%1)
  NEXT
filled:
  LET #&0, &1
  FOR #$((n - 1)), #1, #-1, %1, sorted
  FOR #1, %1, #1, %2, pass_done
EOF
}

tail_of_sort() {  # $1: element 1, $2: element 1000, $3: element 2000
  cat <<EOF
no_swap:
  NEXT
pass_done:
  NEXT
sorted:
  PRINT &1
  PRINT $1
  PRINT $2
  PRINT $3
  END
EOF
}

# sort_shape NAME KIND DIMS SUBSCRIPTS: KIND % & ! ; DIMS 1 or 2; SUBSCRIPTS var, temp or
# indirect (an element of the index array %a5, which holds 1..2000).
sort_shape() {
  local name=$1 k=$2 dims=$3 subs=$4 t
  case $k in %) t=%4 ;; \&) t=\&4 ;; !) t=!2 ;; esac
  local first="" dim="  DIM ${k}a0, {: #$n}"
  if [ "$dims" = 2 ]; then first="#1, "; dim="  DIM ${k}a0, {: #1}, {: #$n}"; fi
  local e="${k}a0(${first}"
  {
    fill "${e}%1)" "$dim"
    case $subs in
      var)
        cat <<EOF
  LET {(+ i 0 %2 #1) : t%0}, %3
  IF {(> f 0 ${e}%2) ${e}%3)) : t%0}, no_swap
  LET ${e}%2), $t
  LET ${e}%3), ${e}%2)
  LET $t, ${e}%3)
EOF
        ;;
      temp)
        cat <<EOF
  IF {(+ i 0 %2 #1) (> f 1 ${e}%2) ${e}t%0)) : t%1}, no_swap
  LET ${e}%2), $t
  LET {(+ i 0 %2 #1) : ${e}t%0)}, ${e}%2)
  LET $t, {(+ i 0 %2 #1) : ${e}t%0)}
EOF
        ;;
      indirect)
        cat <<EOF
  LET {(+ i 0 %2 #1) : t%0}, %3
  IF {(> f 0 ${e}%a5(%2)) ${e}%a5(%3))) : t%0}, no_swap
  LET ${e}%a5(%2)), $t
  LET ${e}%a5(%3)), ${e}%a5(%2))
  LET $t, ${e}%a5(%3))
EOF
        ;;
    esac
    echo "  LET {(+ f 0 &1 #1) : t#0}, &1"
    tail_of_sort "${e}#1)" "${e}#$((n / 2)))" "${e}#$n)"
  } > "$dir/$name.kqa"
  # brandy: integers (16 or 32 bits here) are its 32-bit A%(), singles its floats.
  local b="A%" bt="T%"
  [ "$k" = "!" ] && { b="A"; bt="T"; }
  local bdim="DIM $b($n), P%($n)" bfirst=""
  [ "$dims" = 2 ] && { bdim="DIM $b(1, $n), P%($n)"; bfirst="1, "; }
  local j="J%" j1="J% + 1"
  [ "$subs" = indirect ] && { j="P%(J%)"; j1="P%(J% + 1)"; }
  cat > "$dir/$name.bbc" <<EOF
$bdim
X = 1
FOR I% = 1 TO $n
X = (X * 75 + 74) MOD 65537
$b(${bfirst}I%) = X
P%(I%) = I%
NEXT
W% = 0
FOR I% = $((n - 1)) TO 1 STEP -1
FOR J% = 1 TO I%
IF $b(${bfirst}$j) > $b(${bfirst}$j1) THEN $bt = $b(${bfirst}$j): $b(${bfirst}$j) = $b(${bfirst}$j1): $b(${bfirst}$j1) = $bt: W% = W% + 1
NEXT
NEXT
O% = OPENOUT("/dev/stdout"): BPUT#O%, STR\$(W%)+" "+STR\$($b(${bfirst}1)): CLOSE#O%
EOF
  echo "$name $sort_ops compare" >> "$dir/shapes.txt"
}

for k in % \& !; do
  case $k in %) kn=int ;; \&) kn=long ;; !) kn=single ;; esac
  sort_shape "sort-$kn-1d-var" "$k" 1 var
  sort_shape "sort-$kn-1d-temp" "$k" 1 temp
  sort_shape "sort-$kn-1d-indirect" "$k" 1 indirect
  sort_shape "sort-$kn-2d-var" "$k" 2 var
  sort_shape "sort-$kn-2d-temp" "$k" 2 temp
done

# A string sort of 1500 six-letter names, swapped through a string variable.
names=${NAMES_N:-1500}
cat > "$dir/sort-string-1d-var.kqa" <<EOF
.vars int=9 long=9 single=9 string=9
  DIM \$a0, {: #$names}
  LET #!1, !1
  FOR #1, #$names, #1, %1, filled
  LET "", \$2
  FOR #1, #6, #1, %4, named
  LET {(* f 0 !1 #75) (+ f 1 t#0 #74) (/ f 2 t#1 #&65537) : t#2}, &3
  LET {(* f 0 &3 #&65537) (- f 1 t#1 t#0) : t#1}, !1
  LET {(/ f 0 !1 #26) (* f 1 INT(t#0) #26) (- f 2 !1 t#1) (+ f 3 #65 t#2) (+ f 0 \$2 CHR\$(t#3)) : t\$0}, \$2
  NEXT
named:
  LET \$2, \$a0(%1)
  NEXT
filled:
  LET #&0, &1
  FOR #$((names - 1)), #1, #-1, %1, sorted
  FOR #1, %1, #1, %2, pass_done
  LET {(+ i 0 %2 #1) : t%0}, %3
  IF {(> f 0 \$a0(%2) \$a0(%3)) : t%0}, no_swap
  LET \$a0(%2), \$1
  LET \$a0(%3), \$a0(%2)
  LET \$1, \$a0(%3)
  LET {(+ f 0 &1 #1) : t#0}, &1
no_swap:
  NEXT
pass_done:
  NEXT
sorted:
  PRINT &1
  PRINT \$a0(#1)
  PRINT \$a0(#$names)
  END
EOF
cat > "$dir/sort-string-1d-var.bbc" <<EOF
DIM A\$($names)
X = 1
FOR I% = 1 TO $names
N\$ = ""
FOR K% = 1 TO 6
X = (X * 75 + 74) MOD 65537
N\$ = N\$ + CHR\$(65 + X MOD 26)
NEXT
A\$(I%) = N\$
NEXT
W% = 0
FOR I% = $((names - 1)) TO 1 STEP -1
FOR J% = 1 TO I%
IF A\$(J%) > A\$(J% + 1) THEN T\$ = A\$(J%): A\$(J%) = A\$(J% + 1): A\$(J% + 1) = T\$: W% = W% + 1
NEXT
NEXT
O% = OPENOUT("/dev/stdout"): BPUT#O%, STR\$(W%)+" "+A\$(1): CLOSE#O%
EOF
echo "sort-string-1d-var $((names * (names - 1) / 2)) compare" >> "$dir/shapes.txt"

# intloop in four loop-variable kinds: S, I and J all of that kind.
outer=${LOOP_OUTER:-1000} inner=2000
loop_shape() {  # $1 name, $2 S, $3 I, $4 J, $5 mode (i or f), $6 constant prefix, $7 temp kind (t% or t#)
  cat > "$dir/$1.kqa" <<EOF
.vars int=9 long=9 single=9
  DIM %a0, {: #3}
  LET #0, $2
  FOR ${6}1, ${6}$outer, ${6}1, $3, outer_end
  FOR ${6}1, ${6}$inner, ${6}1, $4, inner_end
  LET {(* $5 0 $3 $4) (+ $5 1 $2 ${7}0) (AND $5 2 ${7}1 #32767) : t%2}, $2
  NEXT
inner_end:
  NEXT
outer_end:
  PRINT $2
  END
EOF
  echo "$1 $((outer * inner)) iteration" >> "$dir/shapes.txt"
}
loop_shape loop-int %0 %1 %2 i "#" t%
loop_shape loop-long "&0" "&1" "&2" f "#&" t#
loop_shape loop-single "!1" "!2" "!3" f "#" t#
loop_shape loop-element "%a0(#0)" "%a0(#1)" "%a0(#2)" i "#" t%
for s in int long single element; do
  case $s in
    single) body="S = (S + I * J) AND 32767"; head="S = 0"; i=I; jv=J ;;
    element) body="V%(0) = (V%(0) + I% * J%) AND 32767"; head="DIM V%(2)"; i=I%; jv=J% ;;
    *) body="S% = (S% + I% * J%) AND 32767"; head="S% = 0"; i=I%; jv=J% ;;
  esac
  cat > "$dir/loop-$s.bbc" <<EOF
$head
FOR $i = 1 TO $outer
FOR $jv = 1 TO $inner
$body
NEXT
NEXT
O% = OPENOUT("/dev/stdout"): BPUT#O%, "done": CLOSE#O%
EOF
done
