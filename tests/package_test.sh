#!/usr/bin/env bash
# The Debian package as a distribution would take it: builds the .deb from a
# release build, has appstreamcli, desktop-file-validate, lintian and
# hardening-check look at it, installs it with apt-get, starts the installed
# program from its desktop entry on the X server in DISPLAY, ends it with
# SIGTERM, and removes the package again, leaving the notes folder alone.
# It checks as well that the package brings the interface's languages: the
# English catalogue, the help page and the manual page in both languages, and
# the toolkit's and GLib's catalogues through its dependencies.
#
#   tests/package_test.sh BUILD_TYPE CPACK BUILD_DIR SOURCE_DIR
#
# Only for a Release build, as root on a machine with apt-get and without
# mokurenp installed; otherwise it says "skipped" and passes. The package is
# removed at the end whatever happens.
set -euo pipefail

build_type="$1"
cpack_cmd="$2"
build_dir="$3"
source_dir="$4"

skip() {
    printf 'package_test: skipped: %s\n' "$*"
    exit 0
}
fail() {
    printf 'FAIL: %s\n' "$*" >&2
    exit 1
}

[[ "$build_type" == Release ]] || skip "not a Release build (CMAKE_BUILD_TYPE=$build_type)"
((EUID == 0)) || skip "installing a package needs root"
{ command -v apt-get && command -v dpkg-query; } >/dev/null || skip "no apt-get/dpkg here"
package_status() { dpkg-query -W -f='${Status}' mokurenp 2>/dev/null || true; }
if [[ -n "$(package_status)" && "$(package_status)" != *not-installed ]]; then
    skip "mokurenp is on this machine already ($(package_status)); it is left as it is"
fi
for tool in appstreamcli:appstream desktop-file-validate:desktop-file-utils lintian:lintian \
    hardening-check:devscripts man:man-db xwininfo:x11-utils xprop:x11-utils trayer:trayer \
    python3:python3; do
    command -v "${tool%%:*}" >/dev/null || fail "${tool%%:*} not found (package ${tool#*:})"
done
[[ -n "${DISPLAY:-}" ]] || fail "DISPLAY is not set: the installed program needs an X server"

tmp="$(mktemp -d)"
# apt reads the .deb as its own unprivileged user.
chmod 755 "$tmp"
installed=0
program_pid=""
trayer_pid=""
cleanup() {
    local status=$?
    if [[ -n "$program_pid" ]] && kill -0 "$program_pid" 2>/dev/null; then
        kill -KILL "$program_pid" 2>/dev/null || true
    fi
    if [[ -n "$trayer_pid" ]]; then
        kill -TERM "$trayer_pid" 2>/dev/null || true
        wait "$trayer_pid" 2>/dev/null || true
    fi
    if ((installed)) && [[ -n "$(package_status)" && "$(package_status)" != *not-installed ]]; then
        echo "removing the package mokurenp" >&2
        dpkg --purge mokurenp >/dev/null 2>&1 || echo "WARNING: dpkg --purge mokurenp failed" >&2
    fi
    rm -rf "$tmp"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# --- The package -----------------------------------------------------------
"$cpack_cmd" -G DEB --config "$build_dir/CPackConfig.cmake" -B "$tmp/cpack" >"$tmp/cpack.log" 2>&1 ||
    { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
debs=("$tmp"/cpack/mokurenp_*.deb)
[[ ${#debs[@]} == 1 && -f "${debs[0]}" ]] || fail "cpack made no single .deb: ${debs[*]}"
deb="${debs[0]}"
version="$(dpkg-deb -f "$deb" Version)"
dpkg-deb -x "$deb" "$tmp/root"

# The interface in Japanese and in English: the English catalogue, and the
# help page and the manual page in both languages.
for f in usr/share/locale/en/LC_MESSAGES/mokurenp.mo usr/share/mokurenp/doc/help.htm \
    usr/share/mokurenp/doc/help.en.htm usr/share/man/man1/mokurenp.1.gz \
    usr/share/man/ja/man1/mokurenp.1.gz; do
    [[ -f "$tmp/root/$f" ]] || fail "the package has no $f"
done
# The toolkit's own catalogues give its buttons (Yes, No, OK) in the
# interface's language; GLib's give a failure's reason in Japanese.
has_package() { # FIELD PACKAGE: whether the control field names the package
    dpkg-deb -f "$deb" "$1" | sed 's/[,|]/\n/g' | sed 's/^ *//; s/[ (].*//' | grep -xF "$2" >/dev/null
}
has_package Depends wx3.2-i18n || fail "the package does not depend on wx3.2-i18n: $(dpkg-deb -f "$deb" Depends)"
has_package Recommends libglib2.0-data ||
    fail "the package does not recommend libglib2.0-data: $(dpkg-deb -f "$deb" Recommends)"
has_package Recommends fonts-noto-cjk ||
    fail "the package does not recommend fonts-noto-cjk: $(dpkg-deb -f "$deb" Recommends)"

# The changelog's newest entry is this version.
changelog_version="$(gzip -dc "$tmp/root/usr/share/doc/mokurenp/changelog.gz" |
    sed -n '1s/^mokurenp (\([^)]*\)).*/\1/p')"
[[ "$changelog_version" == "$version" ]] ||
    fail "the changelog's newest entry is '$changelog_version', the package is $version"

# AppStream metadata, with the desktop entry and icon it refers to in the same
# tree. Allowed, as only the project's owner can settle it:
#   metadata-license-missing: the licence of the metadata file itself.
appstream_allowed=(metadata-license-missing)
appstreamcli validate-tree --no-net "$tmp/root" >"$tmp/appstream.log" 2>&1 || true
grep -q 'Validation' "$tmp/appstream.log" ||
    { cat "$tmp/appstream.log" >&2; fail "appstreamcli validate-tree did not validate"; }
grep -q '\.metainfo\.xml' "$tmp/appstream.log" ||
    { cat "$tmp/appstream.log" >&2; fail "appstreamcli found no metainfo file in the package"; }
while read -r level _ tag _; do
    [[ " ${appstream_allowed[*]} " == *" $tag "* ]] ||
        { cat "$tmp/appstream.log" >&2; fail "appstreamcli: $level $tag"; }
done < <(grep -E '^ *[EW]: ' "$tmp/appstream.log" | sed 's/^ *//')
metainfo_version="$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' \
    "$tmp"/root/usr/share/metainfo/*.metainfo.xml | head -n 1)"
[[ "$metainfo_version" == "$version" ]] ||
    fail "the metainfo's newest release is '$metainfo_version', the package is $version"

desktop-file-validate "$tmp/root/usr/share/applications/mokurenp.desktop" ||
    fail "desktop-file-validate rejects the packaged desktop entry"
# Its name is the program's own, Japanese, with the English from the catalogue.
grep -qx 'Name=もくれんぷ' "$tmp/root/usr/share/applications/mokurenp.desktop" ||
    fail "the packaged desktop entry's Name is not もくれんぷ"
grep -qx 'Name\[en\]=Mokurenp' "$tmp/root/usr/share/applications/mokurenp.desktop" ||
    fail "the packaged desktop entry has no Name[en]=Mokurenp"

# lintian: errors and warnings fail the test, except these, which only the
# project's owner can settle:
#   bogus-mail-host, bogus-mail-host-in-debian-changelog: the maintainer's
#     address (mokurenp@localhost stands in for a real one);
#   no-copyright-file: needs the licence of the program.
lintian_allowed=(bogus-mail-host bogus-mail-host-in-debian-changelog no-copyright-file)
lintian_status=0
lintian "$deb" >"$tmp/lintian.log" 2>"$tmp/lintian.err" || lintian_status=$?
# 2: it found errors; 1: it could not check the package.
((lintian_status != 1)) || { cat "$tmp/lintian.log" "$tmp/lintian.err" >&2; fail "lintian did not run"; }
while read -r level _ tag _; do
    [[ " ${lintian_allowed[*]} " == *" $tag "* ]] ||
        { cat "$tmp/lintian.log" >&2; fail "lintian: $level $tag"; }
done < <(grep -E '^[EW]: ' "$tmp/lintian.log")

# The packaged program is hardened. Control-flow protection is not asked for:
# Debian 12's dpkg-buildflags does not give it and its C library's start
# files do not have it.
hardening-check --nocfprotection "$tmp/root/usr/libexec/mokurenp/mokurenp" >"$tmp/hardening.log" ||
    { cat "$tmp/hardening.log" >&2; fail "hardening-check finds the program unhardened"; }

# --- Installed ---------------------------------------------------------------
# The libraries it depends on are on this machine already: the build needed
# them.
installed=1
env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
    -o DPkg::Lock::Timeout=120 "$deb" </dev/null >"$tmp/apt.log" 2>&1 ||
    { cat "$tmp/apt.log" >&2; fail "apt-get install failed"; }

files=(/usr/bin/mokurenp /usr/libexec/mokurenp/mokurenp /usr/share/applications/mokurenp.desktop
    /usr/share/metainfo/local.mokurenp.mokurenp.metainfo.xml
    /usr/share/icons/hicolor/scalable/apps/mokurenp.svg /usr/share/icons/hicolor/48x48/apps/mokurenp.png
    /usr/share/man/man1/mokurenp.1.gz /usr/share/man/ja/man1/mokurenp.1.gz
    /usr/share/mokurenp/doc/help.htm /usr/share/mokurenp/doc/help.en.htm
    /usr/share/locale/en/LC_MESSAGES/mokurenp.mo /usr/share/doc/mokurenp/changelog.gz)
for f in "${files[@]}"; do
    [[ -f "$f" ]] || fail "$f is not installed"
done

out="$(env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/mokurenp --version)" ||
    fail "mokurenp --version failed"
[[ "$out" == "mokurenp ${version%.*} "* ]] || fail "mokurenp --version says '$out' for the package $version"

man_page=/usr/share/man/man1/mokurenp.1.gz
grep -qx "$man_page" < <(man -w -a mokurenp 2>/dev/null) ||
    fail "man -w mokurenp does not find $man_page: $(man -w -a mokurenp 2>&1)"
man --warnings -l "$man_page" 2>&1 >/dev/null | grep . && fail "man warns about $man_page"
man_ja=/usr/share/man/ja/man1/mokurenp.1.gz
grep -qx "$man_ja" < <(man -L ja -w mokurenp 2>/dev/null) ||
    fail "man -L ja -w mokurenp does not find $man_ja: $(man -L ja -w mokurenp 2>&1)"
man --warnings -l "$man_ja" 2>&1 >/dev/null | grep . && fail "man warns about $man_ja"
# Every option the program lists in --help has an entry (a .TP tag) in the
# page's OPTIONS.
tags="$(gzip -dc "$man_page" |
    awk '/^\.SH /{on = ($2 == "OPTIONS"); next} on && tp {print; tp = 0} on && /^\.TP/ {tp = 1}' |
    sed 's/\\-/-/g; s/^\.[A-Z]* //; s/[",]/ /g')"
mapfile -t options < <(/usr/bin/mokurenp --help | sed -n 's/^  *\(-[^ ]*\) .*/\1/p')
((${#options[@]} > 0)) || fail "mokurenp --help lists no options"
for option in "${options[@]}"; do
    grep -qwFe "$option" <<<"$tags" || fail "the manual page has no entry for $option under OPTIONS"
done

# --- Started from the desktop entry ------------------------------------------
# The launcher that Exec= names, as the desktop finds it, in a home of its
# own; the window titled コントロールパレット is the program's palette.
exec_line="$(sed -n 's/^Exec=//p' /usr/share/applications/mokurenp.desktop)"
read -r exec_cmd exec_args <<<"${exec_line//%[fFuUik]/}"
[[ "$(command -v "$exec_cmd")" == /usr/bin/mokurenp ]] ||
    fail "Exec=$exec_line starts '$(command -v "$exec_cmd")', not the installed /usr/bin/mokurenp"
home="$tmp/home"
mkdir -p "$home" "$tmp/runtime"
chmod 700 "$tmp/runtime"

# The program keeps to a system tray; bring one when the display has none.
tray_present() {
    python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import xdesk
sys.exit(0 if xdesk.tray_host_present() else 1)' "$source_dir/tests/e2e"
}
if ! tray_present; then
    trayer --edge top --align right --widthtype pixel --width 120 --height 24 >/dev/null 2>&1 &
    trayer_pid=$!
    for _ in $(seq 100); do
        tray_present && break
        sleep 0.1
    done
    tray_present || fail "trayer did not take the system tray"
fi

# shellcheck disable=SC2086  # Exec= arguments are words
env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
    XDG_RUNTIME_DIR="$tmp/runtime" "$exec_cmd" $exec_args >"$tmp/program.log" 2>&1 &
program_pid=$!
palette=""
for _ in $(seq 300); do
    kill -0 "$program_pid" 2>/dev/null || { cat "$tmp/program.log" >&2; fail "the program ended at start"; }
    for wid in $(LC_ALL=C.UTF-8 xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "コントロールパレット".*/\1/p'); do
        if [[ "$(xprop -id "$wid" _NET_WM_PID 2>/dev/null)" == *" = $program_pid" ]]; then
            palette="$wid"
        fi
    done
    [[ -z "$palette" ]] || break
    sleep 0.1
done
[[ -n "$palette" ]] || { cat "$tmp/program.log" >&2; fail "no window コントロールパレット of the program within 30 s"; }

kill -TERM "$program_pid"
for _ in $(seq 200); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$program_pid" 2>/dev/null && fail "the program did not end within 20 s of SIGTERM"
status=0
wait "$program_pid" || status=$?
program_pid=""
((status == 0)) || { cat "$tmp/program.log" >&2; fail "the program ended with status $status after SIGTERM"; }
notes="$home/data/mokurenp"
[[ -f "$notes/settings.txt" ]] || fail "the program saved no $notes/settings.txt"

# --- Removed -------------------------------------------------------------------
env DEBIAN_FRONTEND=noninteractive apt-get remove -y -o DPkg::Lock::Timeout=120 mokurenp \
    </dev/null >"$tmp/apt.log" 2>&1 || { cat "$tmp/apt.log" >&2; fail "apt-get remove failed"; }
installed=0
for f in "${files[@]}"; do
    [[ ! -e "$f" ]] || fail "$f is still there after the package was removed"
done
[[ -f "$notes/settings.txt" ]] || fail "removing the package touched the notes folder"

echo "package test passed ($(basename "$deb"))"
