#!/usr/bin/env bash
# Shared helpers for scripts/run and scripts/test. Source it, do not run it:
#   source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
set -euo pipefail

# Repository root (the folder above scripts/).
MOKURENP_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export MOKURENP_ROOT

# Debian packages needed to build the program and its tests (libgtk-3-dev:
# the build asks pkg-config for gtk+-3.0, which libwxgtk3.2-dev does not pull
# in; libdbusmenu-glib-dev: the tray icon's menu on panels that speak
# StatusNotifierItem). These lists are used by the scripts that source this file.
# shellcheck disable=SC2034
MOKURENP_BUILD_PKGS=(g++ cmake make pkg-config libwxgtk3.2-dev libgtk-3-dev libgtest-dev libgmock-dev libbenchmark-dev
    libdbusmenu-glib-dev
    # the sources' layout is checked by scripts/test
    clang-format git
    # dpkg-buildflags: the hardening flags of release builds
    dpkg-dev
    # msgfmt compiles the interface's catalogues; xgettext and msgcmp check them
    gettext)
# Needed to show the Japanese user interface; wx3.2-i18n: the toolkit's own
# texts (its buttons' labels, its tooltips) in the interface's language.
# shellcheck disable=SC2034
MOKURENP_RUN_PKGS=(fonts-noto-cjk wx3.2-i18n)
# Needed to run the GUI tests under a virtual X server (x11-utils gives
# xdpyinfo, xprop and xwininfo; trayer is a system tray for the tray icon;
# desktop-file-utils checks the installed desktop entry). The end-to-end
# journeys are Python scripts that take screenshots with ImageMagick and type
# Japanese through ibus with the anthy engine, on a private session bus
# (dbus-run-session) with gsettings setting the engine's input mode; the
# notes and the tree are read over AT-SPI by Debian's python3 with its gi
# bindings and pyatspi; the permission faults run the program as another user (setpriv).
MOKURENP_TEST_PKGS=(xvfb xauth openbox xdotool x11-utils dbus-x11 trayer desktop-file-utils
    python3 imagemagick ibus ibus-anthy ibus-gtk3 dbus-daemon libglib2.0-bin
    at-spi2-core python3-gi gir1.2-atspi-2.0 python3-pyatspi util-linux
    # the Orca screen reader reads a note (speech off: it logs what it would
    # say); its keypad commands need NumLock off, which numlockx sets
    orca numlockx
    # two machines sharing a notes folder
    syncthing
    # the package test: AppStream and lintian checks, hardening-check, man -w
    appstream lintian devscripts man-db
    # the language journeys start the program under en_US, ja_JP and fr_FR
    # (MOKURENP_TEST_LOCALES), generated from these sources with localedef
    locales)

# The locales the language journeys start the program in (mk_ensure_locales).
# shellcheck disable=SC2034
MOKURENP_TEST_LOCALES=(en_US.UTF-8 ja_JP.UTF-8 fr_FR.UTF-8)

mk_info() { printf '[mokurenp] %s\n' "$*" >&2; }
mk_warn() { printf '[mokurenp] warning: %s\n' "$*" >&2; }
mk_die() {
    printf '[mokurenp] error: %s\n' "$*" >&2
    exit 1
}

# ---------------------------------------------------------------------------
# Exit handlers: functions that run (last registered first) when the shell
# exits, whether normally, through `set -e`, or through INT/TERM/HUP.
MK_EXIT_HANDLERS=()
mk_on_exit() { MK_EXIT_HANDLERS+=("$1"); }
_mk_run_exit_handlers() {
    local status=$? i
    trap - EXIT
    for ((i = ${#MK_EXIT_HANDLERS[@]} - 1; i >= 0; i--)); do
        "${MK_EXIT_HANDLERS[i]}" || true
    done
    exit "$status"
}
trap _mk_run_exit_handlers EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# ---------------------------------------------------------------------------
# Package installation.

# Prints the packages among "$@" that are not installed.
mk_missing_packages() {
    local pkg status
    for pkg in "$@"; do
        status="$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)"
        if [[ "$status" != "install ok installed" ]]; then
            printf '%s\n' "$pkg"
        fi
    done
}

# Installs the packages among "$@" that are missing. Runs `apt-get update`
# first, but only when something has to be installed.
mk_ensure_packages() {
    command -v dpkg-query >/dev/null 2>&1 \
        || mk_die "dpkg-query not found: these scripts expect Debian (install by hand: $*)"

    local missing=()
    mapfile -t missing < <(mk_missing_packages "$@")
    if ((${#missing[@]} == 0)); then
        return 0
    fi

    local sudo=()
    if ((EUID != 0)); then
        if command -v sudo >/dev/null 2>&1; then
            sudo=(sudo)
        else
            mk_die "missing packages: ${missing[*]}; not root and no sudo: install them by hand"
        fi
    fi

    mk_info "installing missing packages: ${missing[*]}"
    "${sudo[@]}" apt-get update </dev/null \
        || mk_die "apt-get update failed"
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=300 \
        "${missing[@]}" </dev/null \
        || mk_die "apt-get install failed for: ${missing[*]}"

    mapfile -t missing < <(mk_missing_packages "$@")
    if ((${#missing[@]} > 0)); then
        mk_die "still not installed after apt-get: ${missing[*]}"
    fi
}

# ---------------------------------------------------------------------------
# Building.

# mk_configure BUILD_DIR [extra cmake configure args...]; mk_build BUILD_DIR
mk_configure() {
    local dir="$1"
    shift
    cmake -S "$MOKURENP_ROOT" -B "$dir" "$@"
}
mk_build() {
    cmake --build "$1" -j"$(nproc)"
}

# ---------------------------------------------------------------------------
# Locales.

# Whether the C library has the locale "$1" (as `locale -a` spells it:
# en_US.utf8 for en_US.UTF-8).
mk_has_locale() {
    local wanted
    wanted="$(tr '[:upper:]' '[:lower:]' <<<"$1" | tr -d '-')"
    locale -a 2>/dev/null | tr '[:upper:]' '[:lower:]' | tr -d '-' | grep -qxF "$wanted"
}

# Generates those of the locales "$@" (NAME.UTF-8) that are missing, as
# Debian's locale-gen does, into the C library's locale archive; those that
# are there already are left alone. Needs the locales package and root (or
# sudo); a locale it cannot make is warned about, not fatal: the program then
# falls back to C.UTF-8 for its messages.
mk_ensure_locales() {
    local name sudo=()
    if ((EUID != 0)) && command -v sudo >/dev/null 2>&1; then
        sudo=(sudo)
    fi
    for name in "$@"; do
        if mk_has_locale "$name"; then
            continue
        fi
        mk_info "generating the locale $name"
        "${sudo[@]}" localedef -i "${name%%.*}" -c -f "${name#*.}" \
            -A /usr/share/locale/locale.alias "$name" </dev/null \
            || mk_warn "could not generate the locale $name"
        mk_has_locale "$name" || mk_warn "the locale $name is still missing"
    done
    return 0
}

# ---------------------------------------------------------------------------
# Virtual X server (Xvfb) with a window manager (openbox), for tests.

MK_XVFB_PID=""
MK_WM_PID=""
MK_DBUS_PID=""
MK_X_TMPDIR=""
MK_X_DISPLAY=""

_mk_x_alive() { [[ -n "$MK_XVFB_PID" ]] && kill -0 "$MK_XVFB_PID" 2>/dev/null; }
_mk_x_answers() { timeout 5 xdpyinfo -display "$MK_X_DISPLAY" >/dev/null 2>&1; }
_mk_x_ready() {
    _mk_x_alive || return 2
    _mk_x_answers
}
_mk_wm_ready() {
    [[ -n "$MK_WM_PID" ]] && kill -0 "$MK_WM_PID" 2>/dev/null || return 2
    timeout 5 xprop -display "$MK_X_DISPLAY" -root _NET_SUPPORTING_WM_CHECK 2>/dev/null \
        | grep -q 'window id #'
}

_mk_stop_pid() {
    local pid="$1" i
    [[ -n "$pid" ]] || return 0
    kill -TERM "$pid" 2>/dev/null || return 0
    for ((i = 0; i < 50; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

mk_stop_virtual_x() {
    _mk_stop_pid "$MK_WM_PID"
    MK_WM_PID=""
    _mk_stop_pid "$MK_DBUS_PID"
    MK_DBUS_PID=""
    _mk_stop_pid "$MK_XVFB_PID"
    MK_XVFB_PID=""
    if [[ -n "$MK_X_TMPDIR" ]]; then
        rm -rf "$MK_X_TMPDIR"
        MK_X_TMPDIR=""
    fi
}

# Starts Xvfb on a free display number and openbox on it, exports DISPLAY,
# and registers an exit handler that stops both. Does nothing when DISPLAY
# is already set.
mk_start_virtual_x() {
    if [[ -n "${DISPLAY:-}" ]]; then
        mk_info "using the existing display $DISPLAY"
        return 0
    fi
    local cmd
    for cmd in Xvfb xdpyinfo xprop openbox; do
        command -v "$cmd" >/dev/null 2>&1 || mk_die "$cmd not found (install: ${MOKURENP_TEST_PKGS[*]})"
    done

    # These functions may run where `set -e` is off (e.g. under `||`), so
    # each step checks its own result.
    MK_X_TMPDIR="$(mktemp -d "${TMPDIR:-/tmp}/mokurenp-x.XXXXXX")" \
        || mk_die "could not make a temporary folder"
    chmod 700 "$MK_X_TMPDIR" || mk_die "chmod failed on $MK_X_TMPDIR"
    mk_on_exit mk_stop_virtual_x

    local n started=0
    for ((n = 99; n < 199; n++)); do
        if [[ -e "/tmp/.X11-unix/X$n" || -e "/tmp/.X$n-lock" ]]; then
            continue
        fi
        MK_X_DISPLAY=":$n"
        Xvfb "$MK_X_DISPLAY" -screen 0 1600x1200x24 -nolisten tcp \
            >"$MK_X_TMPDIR/xvfb.log" 2>&1 &
        MK_XVFB_PID=$!
        # Bounded wait: 20 s for the server to answer.
        local i rc=1
        for ((i = 0; i < 200; i++)); do
            rc=0
            _mk_x_ready || rc=$?
            ((rc == 1)) || break
            sleep 0.1
        done
        if ((rc == 0)); then
            started=1
            break
        fi
        if ((rc == 2)); then
            wait "$MK_XVFB_PID" 2>/dev/null || true
            MK_XVFB_PID=""
            # Another server may have taken the number between the check
            # and the start: then try the next one. Any other failure ends
            # the attempt.
            if [[ -e "/tmp/.X11-unix/X$n" || -e "/tmp/.X$n-lock" ]] \
                || grep -q 'already active' "$MK_X_TMPDIR/xvfb.log"; then
                mk_warn "display $MK_X_DISPLAY was taken meanwhile; trying another number"
                continue
            fi
            mk_warn "Xvfb on $MK_X_DISPLAY exited at once; its log:"
            cat "$MK_X_TMPDIR/xvfb.log" >&2 || true
            mk_die "could not start a virtual X server"
        fi
        mk_warn "Xvfb on $MK_X_DISPLAY did not answer within 20 s; its log:"
        cat "$MK_X_TMPDIR/xvfb.log" >&2 || true
        mk_die "could not start a virtual X server"
    done
    if ((started == 0)); then
        [[ -f "$MK_X_TMPDIR/xvfb.log" ]] && cat "$MK_X_TMPDIR/xvfb.log" >&2
        mk_die "could not start a virtual X server: no free display number in :99..:198"
    fi

    export DISPLAY="$MK_X_DISPLAY"
    # GTK/GLib want a private runtime folder; give them one if there is none.
    if [[ -z "${XDG_RUNTIME_DIR:-}" || ! -d "${XDG_RUNTIME_DIR}" ]]; then
        export XDG_RUNTIME_DIR="$MK_X_TMPDIR"
    fi
    # A private session bus, so nothing autolaunches one that outlives us.
    if [[ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]] && command -v dbus-daemon >/dev/null 2>&1; then
        local bus_info
        if bus_info="$(dbus-daemon --session --fork --nopidfile \
            --address="unix:path=$MK_X_TMPDIR/bus" \
            --print-address=1 --print-pid=1 </dev/null 2>"$MK_X_TMPDIR/dbus.log")"; then
            export DBUS_SESSION_BUS_ADDRESS
            DBUS_SESSION_BUS_ADDRESS="$(sed -n 1p <<<"$bus_info")"
            MK_DBUS_PID="$(sed -n 2p <<<"$bus_info")"
        else
            mk_warn "could not start a session bus (continuing without one)"
        fi
    fi

    # A window manager that gives up on a server just started (seen once
    # on a busy machine) gets two more tries.
    local attempt i rc=1
    for ((attempt = 1; attempt <= 3; attempt++)); do
        openbox --sm-disable >"$MK_X_TMPDIR/openbox.log" 2>&1 &
        MK_WM_PID=$!
        for ((i = 0; i < 200; i++)); do
            rc=0
            _mk_wm_ready || rc=$?
            ((rc == 1)) || break
            sleep 0.1
        done
        ((rc == 2)) || break
        mk_warn "openbox exited at its try $attempt; its log:"
        cat "$MK_X_TMPDIR/openbox.log" >&2 || true
        _mk_x_alive || mk_die "the virtual X server $DISPLAY is gone; its log: $(cat "$MK_X_TMPDIR/xvfb.log")"
        sleep 1
    done
    if ((rc != 0)); then
        mk_warn "openbox log:"
        cat "$MK_X_TMPDIR/openbox.log" >&2 || true
        if ((rc == 2)); then
            mk_die "openbox exited before taking over the display $DISPLAY"
        fi
        mk_die "openbox did not take over the display $DISPLAY within 20 s"
    fi
    mk_info "virtual X server on $DISPLAY (Xvfb pid $MK_XVFB_PID, openbox pid $MK_WM_PID)"
}

# Environment for GUI tests: X11 backend (the program targets X11), and no
# accessibility bus (quiets its warnings).
mk_export_test_env() {
    export GDK_BACKEND=x11
    export NO_AT_BRIDGE=1
}
