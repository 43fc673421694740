#!/usr/bin/env bash
# The Debian packages that qxCam's builds, tests, tools and viewer need, in
# one place. Add new ones to QXCAM_PACKAGES.
#
#   bash scripts/deps.sh            install what is missing
#   bash scripts/deps.sh --check    list what is missing, install nothing
#
# Sourced (as scripts/test.sh does), it defines qxcam_install_deps and
# qxcam_missing_packages. Packages of another architecture carry it
# (wine32:i386); the i386 architecture is added to dpkg when one does.

QXCAM_PACKAGES=(
    # Build and native tests; the packages test (dpkg-shlibdeps, file, and
    # groff to render the manual pages)
    cmake make g++ clang pkg-config dpkg-dev file groff-base
    libgtest-dev googletest libbenchmark-dev
    # The benchmarks' glm reference frame (header-only, not shipped)
    libglm-dev
    # Windows cross builds (32-bit and 64-bit) and their tests under Wine;
    # llvm-dlltool makes the MSVC import libraries, lld-link links a host
    # against them in the package test
    g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine wine32:i386 wine64 llvm lld
    # Memory checking, and the fuzzers' runtimes (libFuzzer with clang)
    valgrind libclang-rt-14-dev
    # Tools and viewer
    libglfw3-dev libepoxy-dev libegl-dev libgl1-mesa-dri libegl-mesa0
    libcairo2-dev libcli11-dev nlohmann-json3-dev libfmt-dev libpng-dev libjpeg-dev
    libtinygltf-dev libboost-math-dev
    # qxcam history's stores, the PostgreSQL server its tests run on, and the
    # browser its page is checked in
    libsqlite3-dev libpq-dev postgresql chromium
    nodejs npm xvfb python3
)

# Packages whose program may come from elsewhere: present when the command
# is on PATH (NodeSource's nodejs, for one, carries npm and conflicts with
# Debian's npm package).
declare -A QXCAM_PACKAGE_COMMANDS=(
    [npm]=npm
)

# Prints the packages of QXCAM_PACKAGES that are not installed, one a line.
qxcam_missing_packages() {
    local package command
    for package in "${QXCAM_PACKAGES[@]}"; do
        if dpkg-query -W -f='${db:Status-Status}\n' "$package" 2>/dev/null |
            grep -qx installed; then
            continue
        fi
        command=${QXCAM_PACKAGE_COMMANDS[$package]:-}
        if [ -n "$command" ] && command -v "$command" >/dev/null 2>&1; then
            continue
        fi
        echo "$package"
    done
}

# Runs a command as root: directly when root, else through sudo.
qxcam_as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        echo "deps: need root or sudo to run: $*" >&2
        return 1
    fi
}

# Installs the missing packages (apt-get update first). Returns non-zero if
# anything could not be installed.
qxcam_install_deps() {
    if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
        echo "deps: not a Debian system (no dpkg/apt-get); install the packages by hand:" >&2
        echo "  ${QXCAM_PACKAGES[*]}" >&2
        return 1
    fi
    local missing
    mapfile -t missing < <(qxcam_missing_packages)
    if [ "${#missing[@]}" -eq 0 ]; then
        echo "deps: all ${#QXCAM_PACKAGES[@]} packages are installed"
        return 0
    fi
    echo "deps: installing ${missing[*]}"
    local package
    for package in "${missing[@]}"; do
        case "$package" in
        *:i386)
            if ! dpkg --print-foreign-architectures | grep -qx i386; then
                qxcam_as_root dpkg --add-architecture i386 || return 1
            fi
            ;;
        esac
    done
    qxcam_as_root env DEBIAN_FRONTEND=noninteractive apt-get update || return 1
    qxcam_as_root env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y --no-install-recommends "${missing[@]}" || return 1
    mapfile -t missing < <(qxcam_missing_packages)
    if [ "${#missing[@]}" -ne 0 ]; then
        echo "deps: still missing after the install: ${missing[*]}" >&2
        return 1
    fi
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    if [ "${1:-}" = "--check" ]; then
        absent=$(qxcam_missing_packages)
        if [ -n "$absent" ]; then
            echo "missing:"
            echo "$absent"
            exit 1
        fi
        echo "all installed"
        exit 0
    fi
    qxcam_install_deps
fi
