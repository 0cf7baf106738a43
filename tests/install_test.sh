#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that the program, the
# launcher, the help pages, the desktop entry, the icons, the AppStream metadata,
# the manual pages, the catalogues and the changelog are where a desktop looks
# for them, and that the launcher starts the program in the notes folder.
#
#   tests/install_test.sh CMAKE BUILD_DIR
set -euo pipefail

cmake_cmd="$1"
build_dir="$2"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() {
    printf 'FAIL: %s\n' "$*" >&2
    exit 1
}

prefix="$tmp/prefix"
"$cmake_cmd" --install "$build_dir" --prefix "$prefix" >"$tmp/install.log" ||
    { cat "$tmp/install.log" >&2; fail "cmake --install failed"; }

program="$prefix/libexec/mokurenp/mokurenp"
launcher="$prefix/bin/mokurenp"
help="$prefix/share/mokurenp/doc/help.htm"
help_en="$prefix/share/mokurenp/doc/help.en.htm"
desktop="$prefix/share/applications/mokurenp.desktop"

[[ -x "$program" ]] || fail "program not installed at $program"
[[ "$(head -c 4 "$program" | od -An -c | tr -d ' ')" == '177ELF' ]] ||
    fail "$program is not an ELF executable"
[[ -x "$launcher" ]] || fail "launcher not installed at $launcher"
[[ -s "$help" ]] || fail "help page not installed at $help"
grep -q '<html lang="ja"' "$help" || fail "$help is not the Japanese HTML page"
[[ -s "$help_en" ]] || fail "English help page not installed at $help_en"
grep -q '<html lang="en"' "$help_en" || fail "$help_en is not the English HTML page"

# The English catalogue, which turns the program's Japanese texts into English.
catalogue="$prefix/share/locale/en/LC_MESSAGES/mokurenp.mo"
[[ -f "$catalogue" ]] || fail "English catalogue not installed at $catalogue"
[[ "$(TEXTDOMAINDIR="$prefix/share/locale" LANGUAGE=en LC_ALL=C.UTF-8 gettext mokurenp もくれんぷ)" == Mokurenp ]] ||
    fail "$catalogue does not give Mokurenp for もくれんぷ"

# Desktop entry: valid, names in both languages (the program's own Japanese
# untranslated, English from the catalogue), starts the installed launcher.
[[ -f "$desktop" ]] || fail "desktop entry not installed at $desktop"
command -v desktop-file-validate >/dev/null ||
    fail "desktop-file-validate not found (package desktop-file-utils)"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
grep -qx 'Name=もくれんぷ' "$desktop" || fail "the Name of $desktop is not the Japanese もくれんぷ"
grep -qx 'Name\[en\]=Mokurenp' "$desktop" || fail "no English Name in $desktop"
grep -qx 'Comment\[en\]=Sticky notes on the desktop, which can be nested inside each other' "$desktop" ||
    fail "no English Comment in $desktop"
grep -qx 'Icon=mokurenp' "$desktop" || fail "Icon is not mokurenp in $desktop"
exec_cmd="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")"
[[ "$exec_cmd" == mokurenp ]] || fail "Exec starts '$exec_cmd', not the launcher mokurenp"

# Icons: PNG files of the size their hicolor folder says.
for size in 16 32 48; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/mokurenp.png"
    [[ -f "$icon" ]] || fail "icon not installed at $icon"
    [[ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" == 89504e470d0a1a0a ]] ||
        fail "$icon is not a PNG file"
    read -r w h < <(od -An -tu1 -j16 -N8 "$icon" |
        awk '{ print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }')
    [[ "$w $h" == "$size $size" ]] || fail "$icon is ${w}x${h}, not ${size}x${size}"
done
svg="$prefix/share/icons/hicolor/scalable/apps/mokurenp.svg"
[[ -f "$svg" ]] || fail "scalable icon not installed at $svg"
grep -q '<svg ' "$svg" || fail "$svg is not an SVG image"

# AppStream metadata that names the installed desktop entry; the manual page
# and the changelog, compressed.
metainfo="$prefix/share/metainfo/local.mokurenp.mokurenp.metainfo.xml"
[[ -f "$metainfo" ]] || fail "AppStream metadata not installed at $metainfo"
launchable="$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")"
[[ "$launchable" == "$(basename "$desktop")" ]] ||
    fail "$metainfo launches '$launchable', not the installed $(basename "$desktop")"
grep -qx '  <name>もくれんぷ</name>' "$metainfo" || fail "the name in $metainfo is not the Japanese もくれんぷ"
grep -qx '  <name xml:lang="en">Mokurenp</name>' "$metainfo" || fail "no English name in $metainfo"
grep -q '<p xml:lang="en">Mokurenp puts sticky notes on the desktop\.' "$metainfo" ||
    fail "no English description in $metainfo"
man_page="$prefix/share/man/man1/mokurenp.1.gz"
gzip -t "$man_page" 2>/dev/null || fail "no gzip-compressed manual page at $man_page"
gzip -dc "$man_page" | grep -q '^\.TH MOKURENP 1 ' || fail "$man_page is not the page mokurenp(1)"
man_ja="$prefix/share/man/ja/man1/mokurenp.1.gz"
gzip -t "$man_ja" 2>/dev/null || fail "no gzip-compressed Japanese manual page at $man_ja"
gzip -dc "$man_ja" | grep -q '^\.TH MOKURENP 1 ' || fail "$man_ja is not the page mokurenp(1)"
gzip -dc "$man_ja" | grep -qx '\.SH 名前' || fail "$man_ja is not the Japanese page"
changelog="$prefix/share/doc/mokurenp/changelog.gz"
gzip -t "$changelog" 2>/dev/null || fail "no gzip-compressed changelog at $changelog"

# The launcher: replace the installed program by a stand-in that reports where
# and how it was started, then start the launcher as the desktop entry would.
cat >"$program" <<'STUB'
#!/bin/sh
pwd -P > "$MOKURENP_TEST_REPORT"
for a in "$@"; do printf '[%s]\n' "$a"; done >> "$MOKURENP_TEST_REPORT"
printf '%s\n' "${MOKURENP_LAUNCHER:-}" > "$MOKURENP_TEST_REPORT.launcher"
STUB
chmod +x "$program"

home="$tmp/home"
mkdir "$home"
report="$tmp/report"
# A relative XDG_DATA_HOME is ignored: the notes go to ~/.local/share/mokurenp.
(cd "$tmp" && env -u WAYLAND_DISPLAY HOME="$home" XDG_DATA_HOME=relative DISPLAY=:0 \
    MOKURENP_TEST_REPORT="$report" "$launcher" -logwindow 'two words' '') ||
    fail "the launcher failed"
notes="$home/.local/share/mokurenp"
[[ -d "$notes" ]] || fail "the launcher did not create $notes"
[[ ! -e "$tmp/relative" ]] || fail "the launcher used the relative XDG_DATA_HOME"
[[ "$(stat -c %a "$notes")" == 700 ]] || fail "$notes has mode $(stat -c %a "$notes"), not 700"
expected="$(printf '%s\n' "$(cd "$notes" && pwd -P)" '[-logwindow]' '[two words]' '[]')"
[[ "$(cat "$report")" == "$expected" ]] ||
    fail "the program was started as:"$'\n'"$(cat "$report")"$'\n'"expected:"$'\n'"$expected"
# The program's start at login runs what it is told started it: the launcher
# (its own path, not the program's in libexec).
[[ "$(cat "$report.launcher")" == "$launcher" ]] ||
    fail "the program was told it was started by '$(cat "$report.launcher")', not $launcher"
[[ -L "$notes/doc" ]] || fail "$notes/doc is not a link"
cmp -s "$notes/doc/help.htm" "$help" || fail "$notes/doc/help.htm is not the installed help page"

# A second start through a link to the launcher (as in /usr/local/bin) with an
# absolute XDG_DATA_HOME keeps the user's notes and a doc folder of their own.
data2="$tmp/data2"
mkdir -p "$data2/mokurenp/doc"
echo "mine" >"$data2/mokurenp/doc/help.htm"
echo "a note" >"$data2/mokurenp/settings.txt"
ln -s "$launcher" "$tmp/mokurenp-link"
env HOME="$home" XDG_DATA_HOME="$data2" DISPLAY=:0 MOKURENP_TEST_REPORT="$report" \
    "$tmp/mokurenp-link" 2>/dev/null || fail "the launcher failed through a link"
[[ "$(cat "$report")" == "$(cd "$data2/mokurenp" && pwd -P)" ]] ||
    fail "through a link the program was started as: $(cat "$report")"
[[ "$(cat "$data2/mokurenp/doc/help.htm")" == mine ]] || fail "the launcher replaced the user's doc folder"
[[ "$(cat "$data2/mokurenp/settings.txt")" == "a note" ]] || fail "the launcher changed settings.txt"

# A Wayland session without XWayland is told what is missing; asking for the
# version needs no display at all.
out="$(env -u DISPLAY HOME="$home" WAYLAND_DISPLAY=wayland-0 MOKURENP_TEST_REPORT="$report" \
    "$launcher" 2>&1)" && fail "the launcher started without an X server"
[[ "$out" == *XWayland* ]] || fail "without an X server the launcher said: $out"
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" MOKURENP_TEST_REPORT="$report" \
    "$launcher" --version || fail "the launcher refused --version without a display"
[[ "$(sed -n 2p "$report")" == "[--version]" ]] || fail "--version reached the program as: $(cat "$report")"

echo "install test passed"
