# Shared set-up of ./run and ./test: packages, configure, build. Sourced, not run.

ARENA_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

arena_missing_packages() {
    local pkg missing=()
    while read -r pkg; do
        pkg="${pkg%%#*}"
        pkg="$(echo "$pkg" | tr -d '[:space:]')"
        [ -z "$pkg" ] && continue
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done < "$ARENA_ROOT/tools/debian-packages.txt"
    echo "${missing[@]:-}"
}

arena_ensure_packages() {
    local missing
    missing="$(arena_missing_packages)"
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing: $missing" >&2
        export DEBIAN_FRONTEND=noninteractive
        # shellcheck disable=SC2086
        if ! apt-get install -y --no-install-recommends $missing >&2; then
            { apt-get update && apt-get install -y --no-install-recommends $missing; } >&2 || return 1
        fi
    else
        echo "Missing Debian packages. Install them with:" >&2
        echo "  sudo apt-get install -y --no-install-recommends $missing" >&2
        return 1
    fi
}

# arena_build <build dir> <build type> [cmake options...]
arena_build() {
    local dir="$1" type="$2"
    shift 2
    cmake -S "$ARENA_ROOT" -B "$ARENA_ROOT/$dir" -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null || return 1
    # Build progress goes to stderr: stdout belongs to what runs afterwards (./run --version | ...).
    cmake --build "$ARENA_ROOT/$dir" -j "$(nproc)" >&2 || return 1
}
