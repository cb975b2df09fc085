#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang in build/fuzz and runs each for a bounded time
# over a copy of its checked-in corpus (fuzz/corpus/<target>/), so the corpus itself never grows.
# Fails when any target finds a crash, a sanitizer report, a leak, a time-out or runs out of
# memory; each finding is kept in build/fuzz/findings/<target>/.
#   tools/fuzz.sh                 every target
#   tools/fuzz.sh scene prefs     only these (names with or without _fuzz)
# Environment: ARENA_FUZZ_SECONDS (per target, default 20), ARENA_FUZZ_JOBS (targets run at
# once, default 1), ARENA_BUILD_JOBS (compile jobs, default: every processor), ARENA_FUZZ_DIR
# (the build folder, default build/fuzz).
set -euo pipefail
source "$(dirname "$0")/setup.sh"

seconds="${ARENA_FUZZ_SECONDS:-20}"
jobs="${ARENA_FUZZ_JOBS:-1}"
dir="${ARENA_FUZZ_DIR:-$ARENA_ROOT/build/fuzz}"

if ! command -v clang++ >/dev/null 2>&1; then
    echo "fuzz: clang++ not found (install clang and libclang-rt-dev)" >&2
    exit 1
fi
CC=clang CXX=clang++ cmake -S "$ARENA_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DARENA_FUZZ=ON \
    -DARENA_BUILD_TESTS=OFF -DARENA_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" --target arena_fuzz -j "${ARENA_BUILD_JOBS:-$(nproc)}" >&2

targets=()
if [ "$#" -gt 0 ]; then
    for t in "$@"; do targets+=("${t%_fuzz}"); done
else
    for src in "$ARENA_ROOT"/fuzz/*_fuzz.cpp; do
        t="$(basename "$src" .cpp)"
        targets+=("${t%_fuzz}")
    done
fi

for t in "${targets[@]}"; do
    if [ ! -x "$dir/fuzz/${t}_fuzz" ]; then
        echo "fuzz: no target named '$t' (see fuzz/*_fuzz.cpp)" >&2
        exit 2
    fi
done

run="$dir/run"
rm -rf "$run"
mkdir -p "$run" "$dir/findings"
# Inputs are written below TMPDIR; whatever a crashed target leaves there goes with the run.
export TMPDIR="$run/tmp"
mkdir -p "$TMPDIR"
# The targets read the packaged prefs key, log nothing and ignore where the shell points the game.
unset ENGINE_LOG_FORCE ENGINE_PREFS_KEY ENGINE_DATA_DIR ENGINE_ASSETS_DIR ARENA_FUZZ_LOG
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
command -v llvm-symbolizer >/dev/null 2>&1 && export ASAN_SYMBOLIZER_PATH="$(command -v llvm-symbolizer)"

fuzz_one() {
    local t="$1" bin="$dir/fuzz/${1}_fuzz" corpus="$run/corpus/$1" findings="$dir/findings/$1"
    local dict=()
    mkdir -p "$corpus" "$findings"
    [ -d "$ARENA_ROOT/fuzz/corpus/$t" ] && cp -R "$ARENA_ROOT/fuzz/corpus/$t/." "$corpus/"
    # Targets whose input is JSON get its tokens.
    case "$t" in
        http | prefs | rich_text) ;;
        *) dict=(-dict="$ARENA_ROOT/fuzz/json.dict") ;;
    esac
    "$bin" "$corpus" "${dict[@]}" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$findings/" >"$run/$t.log" 2>&1
}

declare -A status
pids=()
for t in "${targets[@]}"; do
    fuzz_one "$t" &
    pids+=("$!:$t")
    if [ "${#pids[@]}" -ge "$jobs" ]; then
        entry="${pids[0]}"
        pids=("${pids[@]:1}")
        rc=0; wait "${entry%%:*}" || rc=$?
        status["${entry#*:}"]=$rc
    fi
done
for entry in "${pids[@]}"; do
    rc=0; wait "${entry%%:*}" || rc=$?
    status["${entry#*:}"]=$rc
done

failed=0
printf '%-14s %-8s %12s %8s %8s\n' target result executions cov ft
for t in "${targets[@]}"; do
    log="$run/$t.log"
    execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
    # The final status line: DONE when the time ran out, else the last one printed.
    last="$(grep -E '^#[0-9]+[[:space:]]+(DONE|NEW|REDUCE|pulse|INITED)[[:space:]]' "$log" | tail -n 1 || true)"
    cov="$(echo "$last" | sed -n 's/.*cov: \([0-9]*\).*/\1/p')"
    ft="$(echo "$last" | sed -n 's/.*ft: \([0-9]*\).*/\1/p')"
    result=ok
    if [ "${status[$t]}" -ne 0 ]; then result=FOUND; failed=1; fi
    printf '%-14s %-8s %12s %8s %8s\n' "$t" "$result" "${execs:--}" "${cov:--}" "${ft:--}"
done
for t in "${targets[@]}"; do
    [ "${status[$t]}" -eq 0 ] && continue
    echo
    echo "==== $t: the end of $run/$t.log"
    grep -vE '^#[0-9]+[[:space:]]|NEW_FUNC' "$run/$t.log" | tail -n 60
    echo "==== kept in $dir/findings/$t/; run again with: $dir/fuzz/${t}_fuzz <file>"
done
exit "$failed"
