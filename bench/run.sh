#!/bin/sh
# Builds the benchmarks, makes the word tables they need and runs every one,
# then prints one table of figures, each beside the bare engine's.
#
#   sh bench/run.sh
#
# Settings from the environment:
#   BENCH_BUILD  build directory (default: build-bench at the top of the tree)
#   BENCH_SIZES  word counts of the made-up tables (default: 10000 100000 1000000)
#   BENCH_SEED   seed of the made-up tables and of the typed texts (default: 1)
#   BENCH_SCALE  multiplies every sample count (default: 1)
#   BENCH_REAL   0 leaves out the table of real Turkish words (default: 1)
#   BENCH_STRESS seconds of the several-process stress run (default: 20; 0: none)
# Word tables go to $BENCH_BUILD/bench-data (made once, kept while their
# settings stay), figures to $BENCH_BUILD/bench-results.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-$root/build-bench}
sizes=${BENCH_SIZES:-"10000 100000 1000000"}
seed=${BENCH_SEED:-1}
scale=${BENCH_SCALE:-1}
real=${BENCH_REAL:-1}
stress=${BENCH_STRESS:-20}

# The pop-up is timed on a desktop of its own: an X server, openbox, a bus.
sh "$root/scripts/install-deps" zlib1g-dev xvfb x11-utils openbox dbus-daemon
if [ "$real" = 1 ]; then
    # Real Turkish text, where the machine can have it; the run goes on
    # without it and says so.
    sh "$root/scripts/install-deps" hunspell-tr dict-freedict-eng-tur ||
        echo "could not install hunspell-tr and dict-freedict-eng-tur: no real-word table"
fi

cmake -S "$root" -B "$build" -G Ninja -DSARVELIK_BENCH=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target bench_all

bin=$build/bin
data=$build/bench-data
results=$build/bench-results/results-$(date +%Y%m%d-%H%M%S).tsv
mkdir -p "$data" "$build/bench-results"

label() {
    case $1 in
    *000000) echo "w$(($1 / 1000000))m" ;;
    *000) echo "w$(($1 / 1000))k" ;;
    *) echo "w$1" ;;
    esac
}

# Every area's program takes the same arguments and adds its rows.
run_areas() {
    for program in "$bin"/sarvelik-bench-*; do
        case $program in
        *-data | *-report | *-stress) continue ;;
        esac
        echo "--- $(basename "$program") on $2"
        "$program" --data "$1" --label "$2" --tsv "$results" --seed "$seed" --scale "$scale" \
            >/dev/null || echo "$(basename "$program") failed or gave answers that differ (above)"
    done
}

for n in $sizes; do
    l=$(label "$n")
    "$bin/sarvelik-bench-data" synthetic "$data/$l" "$n" --seed "$seed"
    run_areas "$data/$l" "$l"
done

if [ "$real" = 1 ]; then
    status=0
    "$bin/sarvelik-bench-data" real "$data/tr-real" --seed "$seed" || status=$?
    if [ "$status" = 0 ]; then
        run_areas "$data/tr-real" tr-real
    elif [ "$status" != 3 ]; then
        exit "$status"
    fi
fi

echo
echo "Figures: $results (medians and 95th percentiles of single steps; ratio = program/bare)"
"$bin/sarvelik-bench-report" "$results"

if [ "$stress" != 0 ]; then
    echo
    echo "--- sarvelik-bench-stress, 4 workers, $stress s, 5 killed"
    "$bin/sarvelik-bench-stress" --workers 4 --seconds "$stress" --kills 5 --seed "$seed"
fi
