#!/usr/bin/env bash
# The test command of qxCam. From the repository root:
#
#   bash scripts/test.sh [stage...]
#
# Installs the Debian packages that are missing (scripts/deps.sh; sudo when
# not root), then runs the stages, by default all of them in this order:
#
#   linux     native build (build/linux) and its tests
#   asan      AddressSanitizer + UndefinedBehaviorSanitizer build (build/asan)
#             and its tests
#             (both with a PostgreSQL server of their own for the history
#             tests, see start_test_postgres)
#   valgrind  memcheck of the native test programs (build/linux)
#   fuzz      a short run of the fuzzers side by side (build/fuzz,
#             scripts/fuzz.sh)
#   windows   32-bit Windows cross build (build/windows), tests under Wine
#   windows64 64-bit Windows cross build (build/windows64), tests under 64-bit
#             Wine
#   plain     the build a packager makes, Release with every default option,
#             with GCC, Clang and the 32-bit and 64-bit MinGW toolchains
#             (build/plain-*): each must build without a warning and pass
#             its tests (the Windows ones under Wine)
#
# Every stage but plain configures with -DQXCAM_WERROR=ON.
#
# A failing stage does not stop the later ones; the summary at the end lists
# each stage, and the exit status is non-zero if any failed.
#
# Environment: QXCAM_JOBS (parallel jobs, default: nproc), QXCAM_SKIP_DEPS=1
# (install nothing), QXCAM_CMAKE_ARGS (more options for every configure,
# e.g. "-DQXCAM_BUILD_VIEWER=OFF").

set -uo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT" || exit 1
# shellcheck source=scripts/deps.sh disable=SC1091
source "$ROOT/scripts/deps.sh"

JOBS=${QXCAM_JOBS:-$(nproc)}
BUILD=$ROOT/build
LOGS=$BUILD/logs
ALL_STAGES=(linux asan valgrind fuzz windows windows64 plain)
# Set once the linux stage has built build/linux in this run.
LINUX_BUILT=0

mkdir -p "$LOGS"
SUMMARY=()
FAILED=0

# configure_and_build <dir> <cmake options...>: output to build/logs,
# warnings as errors.
configure_and_build() {
    configure_and_build_as_is "$@" -DQXCAM_WERROR=ON
}

# configure_and_build_as_is <dir> <cmake options...>: the same with the
# project's defaults.
configure_and_build_as_is() {
    local dir=$1
    shift
    local log
    log="$LOGS/$(basename "$dir").build.log"
    local extra=()
    read -r -a extra <<<"${QXCAM_CMAKE_ARGS:-}"
    echo "--- configure and build $dir (log: $log)"
    # A fresh cache each time, so that no option of an earlier run lingers.
    rm -f "$dir/CMakeCache.txt"
    if ! { cmake -S "$ROOT" -B "$dir" "$@" "${extra[@]}" && cmake --build "$dir" -j"$JOBS"; } \
        >"$log" 2>&1; then
        echo "--- build failed; the end of $log:"
        tail -n 60 "$log"
        return 1
    fi
}

# run_ctest <dir> [ctest options...]: every test, with the output of those
# that fail.
run_ctest() {
    local dir=$1
    shift
    ctest --test-dir "$dir" -j"$JOBS" --output-on-failure --timeout 600 "$@"
}

# The Windows tests under Wine: a test that fails is run once more, since
# Wine itself now and then dies while it starts a program (seen on tests that
# skip at once). A test that fails twice fails the stage.
run_wine_ctest() {
    run_ctest "$1" --repeat until-pass:2
}

# The native builds install into /usr, so that their packages follow
# Debian's layout (lib/<multiarch>); the tests install into scratch folders.
# They build qxcam history on both of its stores.
NATIVE_ARGS=(-DCMAKE_INSTALL_PREFIX=/usr -DQXCAM_WITH_SQLITE=ON -DQXCAM_WITH_POSTGRESQL=ON)

# A PostgreSQL server of the run's own for the history tests of the native
# stages (scripts/test-postgres.sh), stopped and removed however the script
# ends.
# shellcheck source=scripts/test-postgres.sh disable=SC1091
source "$ROOT/scripts/test-postgres.sh"
trap stop_test_postgres EXIT

stage_linux() {
    configure_and_build "$BUILD/linux" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${NATIVE_ARGS[@]}" || return 1
    LINUX_BUILT=1
    start_test_postgres || return 1
    run_ctest "$BUILD/linux"
}

stage_asan() {
    configure_and_build "$BUILD/asan" -DCMAKE_BUILD_TYPE=Debug -DQXCAM_SANITIZE=ON \
        "${NATIVE_ARGS[@]}" || return 1
    start_test_postgres || return 1
    ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        run_ctest "$BUILD/asan"
}

# Robustness: valgrind memcheck of the native test programs of build/linux
# (built here unless the linux stage built it in this run). Each program
# runs once with all its cases; any memcheck error, or a definitely or
# indirectly lost block, fails the stage. The CLI and viewer tests are left
# out: they drive the same exports through the tool and OpenGL layers
# (Python-driven processes and Mesa under valgrind), which the integration
# tests cover without them. One suppression: the allocator-refusal test
# asks calloc for the whole address space on purpose, which memcheck flags
# as a fishy size.
VALGRIND_PROGRAMS=(qxcam_unit_tests qxcam_host_tests qxcam_integration_tests qxcam_common_tests qxcam-example)
stage_valgrind() {
    if ! command -v valgrind >/dev/null 2>&1; then
        echo "valgrind is not installed"
        return 1
    fi
    if [ "$LINUX_BUILT" != 1 ]; then
        configure_and_build "$BUILD/linux" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${NATIVE_ARGS[@]}" ||
            return 1
    fi
    local supp=$LOGS/valgrind.supp
    cat >"$supp" <<'SUPP'
{
   allocator-refusal-test-asks-for-the-whole-address-space
   Memcheck:FishyValue
   calloc(size)
   fun:calloc
   ...
   fun:*AllocatorRefusalIsReportedToo*
}
SUPP
    local program log failed=0
    for program in "${VALGRIND_PROGRAMS[@]}"; do
        log=$LOGS/valgrind.$program
        if ! (cd "$BUILD/linux/bin" && valgrind --error-exitcode=99 --leak-check=full \
            --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect \
            --suppressions="$supp" --log-file="$log.memcheck.log" "./$program") \
            >"$log.out.log" 2>&1; then
            failed=1
            echo "--- $program failed under memcheck; the end of its logs:"
            tail -n 20 "$log.out.log"
            grep -v '^==[0-9]*== *$' "$log.memcheck.log" | tail -n 40
        fi
        # The errors of the program and of any child it forked, summed.
        printf '  %-26s %s errors; %s\n' "$program" \
            "$(awk '/ERROR SUMMARY:/ { n += $4 } END { print n + 0 }' "$log.memcheck.log")" \
            "$(grep -qE 'definitely lost: [1-9]|indirectly lost: [1-9]' "$log.memcheck.log" &&
                echo "blocks lost" || echo "no block lost")"
    done
    return $failed
}

# Robustness: a short run of the fuzzers, all of them side by side for 60 s
# (scripts/fuzz.sh, clang with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer). It prints the inputs executed and the crashes
# found per fuzzer.
stage_fuzz() {
    QXCAM_FUZZ_BUILD="$BUILD/fuzz" QXCAM_JOBS="$JOBS" bash "$ROOT/scripts/fuzz.sh" --short
}

# check_windows_imports <build> <objdump>: the DLLs and programs of a
# Windows build import only Windows' own DLLs and ours (the GCC runtimes are
# linked in).
check_windows_imports() {
    local file dll bad=0
    for file in "$1"/bin/*.dll "$1"/bin/*.exe; do
        [ -e "$file" ] || continue
        while read -r dll; do
            case "${dll,,}" in
            kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll | ws2_32.dll | gdi32.dll) ;;
            version.dll) ;;
            qxcam.dll | qxfileio.dll | qxmemleak.dll | qxkernel.dll) ;;
            *)
                echo "$(basename "$file") imports $dll"
                bad=1
                ;;
            esac
        done < <("$2" -p "$file" | sed -n 's/^\s*DLL Name: //p')
    done
    if [ $bad -ne 0 ]; then
        echo "--- a Windows binary depends on a DLL that Windows does not have"
        return 1
    fi
}

# windows_stage <dir> <toolchain> <objdump>: a MinGW cross build, its
# imports checked, its tests under Wine.
windows_stage() {
    configure_and_build "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/$2" || return 1
    check_windows_imports "$1" "$3" || return 1
    run_wine_ctest "$1"
}

stage_windows() {
    windows_stage "$BUILD/windows" toolchain-mingw-i686.cmake i686-w64-mingw32-objdump
}

# The 64-bit DLLs, for 64-bit hosts: the same tests, exports and imports.
stage_windows64() {
    windows_stage "$BUILD/windows64" toolchain-mingw-x86_64.cmake x86_64-w64-mingw32-objdump
}

# The plain Release build with every default option, as a distribution or a
# user on another compiler makes it: with GCC, with Clang, and with the
# 32-bit and 64-bit MinGW toolchains. A compiler warning fails the stage, and
# each build runs its tests: the library must compute the same bits at -O3
# as the RelWithDebInfo builds of the other stages. The two end-to-end
# timing experiments of the viewer are left to the linux stage: they test the
# analysis of a run, not the build, and take minutes each, alone.
PLAIN_BUILDS=(gcc clang mingw mingw64)
stage_plain() {
    local name log failed=0
    for name in "${PLAIN_BUILDS[@]}"; do
        log="$LOGS/plain-$name.build.log"
        if ! (
            unset CC CXX
            case $name in
            gcc) export CC=gcc CXX=g++ ;;
            clang) export CC=clang CXX=clang++ ;;
            esac
            args=(-DCMAKE_BUILD_TYPE=Release)
            case $name in
            mingw) args+=(-DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-mingw-i686.cmake") ;;
            mingw64) args+=(-DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-mingw-x86_64.cmake") ;;
            esac
            configure_and_build_as_is "$BUILD/plain-$name" "${args[@]}"
        ); then
            failed=1
            continue
        fi
        if grep -q 'warning:' "$log"; then
            echo "--- plain-$name built with warnings (log: $log):"
            grep -A3 'warning:' "$log" | head -n 40
            failed=1
        fi
        echo "--- tests of plain-$name"
        case $name in
        mingw*) run_wine_ctest "$BUILD/plain-$name" || failed=1 ;;
        *) run_ctest "$BUILD/plain-$name" -E '^cli_Viewer(Compare|Ab)Tests$' || failed=1 ;;
        esac
    done
    return $failed
}

run_stage() {
    local name=$1 start result
    echo
    echo "=== stage $name"
    start=$(date +%s)
    "stage_$name"
    result=$?
    local took=$(($(date +%s) - start))
    if [ $result -eq 0 ]; then
        SUMMARY+=("PASS  $name (${took}s)")
    else
        SUMMARY+=("FAIL  $name (${took}s)")
        FAILED=1
    fi
}

STAGES=("$@")
if [ ${#STAGES[@]} -eq 0 ]; then
    STAGES=("${ALL_STAGES[@]}")
fi
for name in "${STAGES[@]}"; do
    if ! declare -F "stage_$name" >/dev/null; then
        echo "unknown stage '$name'; stages: ${ALL_STAGES[*]}" >&2
        exit 2
    fi
done

TOTAL_START=$(date +%s)
if [ "${QXCAM_SKIP_DEPS:-0}" != 1 ]; then
    echo "=== dependencies"
    if ! qxcam_install_deps; then
        echo "dependencies could not be installed" >&2
        SUMMARY+=("FAIL  dependencies")
        FAILED=1
    fi
fi

for name in "${STAGES[@]}"; do
    run_stage "$name"
done

echo
echo "=== summary ($(($(date +%s) - TOTAL_START))s)"
printf '  %s\n' "${SUMMARY[@]}"
if [ $FAILED -ne 0 ]; then
    echo "qxCam tests FAILED"
    exit 1
fi
echo "qxCam tests passed"
