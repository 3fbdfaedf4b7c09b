#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in a build directory of their own and runs them.
#
#   scripts/fuzz.sh [--merge] TARGET [SECONDS]   one target for SECONDS (default 300)
#   scripts/fuzz.sh --all [SECONDS]              every target for SECONDS each (default 20), as CI does
#   scripts/fuzz.sh --list                       the target names
#
# TARGET is a name such as localconfig_edit (or fuzz_localconfig_edit). BUILD_DIR (default
# build-fuzz) holds the build, the working corpus of each target (corpus/<target>/) and the log and
# any crash input of its last run (runs/<target>/). The seeds in fuzz/corpus/ are only read: new
# entries stay in BUILD_DIR unless --merge is given, which adds those that reach code no seed
# reaches to fuzz/corpus/<target>/. Extra CMake arguments can be given in FUZZ_CMAKE_ARGS.
# Each run ends with one line: executions, executions per second, coverage, corpus size. A crash or
# a broken invariant makes the run, and the script, fail.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$top/build-fuzz}
case $build_dir in
/*) ;;
*) build_dir=$PWD/$build_dir ;;
esac

usage() {
    sed -n '4,6s/^# \{0,3\}//p' "$0" >&2
    exit 2
}

targets() {
    local src
    for src in "$top"/fuzz/fuzz_*.cpp; do
        src=${src##*/fuzz_}
        echo "${src%.cpp}"
    done
}

# Longest input the fuzzer makes, per target: enough for the files' structure, small enough for
# thousands of executions a second.
max_len() {
    case $1 in
    localconfig_*) echo 16384 ;;
    library_scan | pci_ids) echo 8192 ;;
    *) echo 4096 ;;
    esac
}

dictionary() {
    case $1 in
    localconfig_*) echo "$top/fuzz/localconfig.dict" ;;
    *) echo "$top/fuzz/$1.dict" ;;
    esac
}

build() {
    "$top/scripts/setup-deps.sh" build fuzz
    # shellcheck disable=SC2086 # FUZZ_CMAKE_ARGS is a list of arguments
    CC=clang-14 CXX=clang++-14 BUILD_DIR=$build_dir BUILD_TYPE=RelWithDebInfo BUILD_TARGETS="$*" \
        "$top/scripts/build.sh" -DTARVIK_FUZZ=ON -DTARVIK_BUILD_TESTS=OFF -DTARVIK_BUILD_BENCHMARKS=OFF \
        ${FUZZ_CMAKE_ARGS:-}
}

# run TARGET SECONDS MERGE: one bounded run; prints its summary line, and its log's end on failure.
run() {
    local target=$1 seconds=$2 merge=$3
    local binary=$build_dir/fuzz/fuzz_$target
    local seeds=$top/fuzz/corpus/$target
    local corpus=$build_dir/corpus/$target
    local out=$build_dir/runs/$target
    rm -rf "$out"
    mkdir -p "$corpus" "$out" "$seeds"
    local rc=0
    # Qt is built without frame pointers, so ASan's fast unwinding of an allocation's stack runs into
    # garbage beyond Qt's frames: every such stack is new, and ASan keeps each one. Two frames stop
    # that growth (a crash's own stack is still unwound in full); a smaller quarantine keeps the
    # memory of long runs in check.
    ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=2:quarantine_size_mb=64:detect_leaks=1} \
        UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1} \
        ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-$(command -v llvm-symbolizer-14 || true)} \
        "$binary" -max_total_time="$seconds" -timeout=10 -max_len="$(max_len "$target")" \
        -dict="$(dictionary "$target")" -artifact_prefix="$out/" -print_final_stats=1 \
        "$corpus" "$seeds" >"$out/log" 2>&1 || rc=$?

    # libFuzzer's last status line: "#<runs> DONE cov: <edges> ft: <features> corp: <n>/<size> ...
    # exec/s: <rate> rss: <memory>".
    local status
    status=$(grep -E '^#[0-9]+' "$out/log" | tail -n 1 || true)
    local runs cov ft corp rate rss
    runs=$(sed -nE 's/^#([0-9]+).*/\1/p' <<<"$status")
    cov=$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$status")
    ft=$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$status")
    corp=$(sed -nE 's/.* corp: ([0-9]+).*/\1/p' <<<"$status")
    rate=$(sed -nE 's/.* exec\/s: ([0-9]+).*/\1/p' <<<"$status")
    rss=$(sed -nE 's/.* rss: ([0-9]+Mb).*/\1/p' <<<"$status")
    local verdict=passed
    [ "$rc" -eq 0 ] || verdict="FAILED (exit $rc)"
    printf 'fuzz %-18s %s s: %9s executions, %6s exec/s, coverage %4s edges, %5s features, corpus %4s, rss %s: %s\n' \
        "$target" "$seconds" "${runs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "${rss:-?}" "$verdict"
    if [ "$rc" -ne 0 ]; then
        echo "---- end of $out/log" >&2
        tail -n 80 "$out/log" >&2
        local artifact
        for artifact in "$out"/crash-* "$out"/leak-* "$out"/timeout-* "$out"/oom-*; do
            [ -e "$artifact" ] || continue
            echo "---- input kept as $artifact; reproduce with: $binary $artifact" >&2
        done
        return 1
    fi
    if [ "$merge" = yes ]; then
        local before after
        before=$(find "$seeds" -type f | wc -l)
        "$binary" -merge=1 -max_len="$(max_len "$target")" "$seeds" "$corpus" >"$out/merge.log" 2>&1 ||
            { cat "$out/merge.log" >&2; return 1; }
        after=$(find "$seeds" -type f | wc -l)
        echo "fuzz $target: merged $((after - before)) new entries into fuzz/corpus/$target"
    fi
}

merge=no
case ${1:-} in
--list)
    targets
    exit 0
    ;;
--all)
    seconds=${2:-20}
    mapfile -t all < <(targets)
    build fuzzers
    failed=()
    for target in "${all[@]}"; do
        run "$target" "$seconds" no || failed+=("$target")
    done
    echo "fuzz: ${#all[@]} targets ran ${seconds} s each"
    echo "fuzz: $((${#all[@]} - ${#failed[@]})) passed, ${#failed[@]} failed"
    if [ ${#failed[@]} -gt 0 ]; then
        echo "fuzz: failed: ${failed[*]}" >&2
        exit 1
    fi
    exit 0
    ;;
--merge)
    merge=yes
    shift
    ;;
'' | -*) usage ;;
esac

[ $# -ge 1 ] || usage
target=${1#fuzz_}
seconds=${2:-300}
targets | grep -qxF "$target" || {
    echo "fuzz: no target $target; the targets are: $(targets | tr '\n' ' ')" >&2
    exit 2
}
build "fuzz_$target"
run "$target" "$seconds" "$merge"
