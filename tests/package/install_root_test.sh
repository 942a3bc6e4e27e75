#!/usr/bin/env bash
# The package as a user gets it: made by cpack from this build, unpacked into an
# empty root, and its program run from a folder with no data and without
# LOCKSTEP_DATA, so that it has to find the data it installed. Its still must be
# the build's own still byte for byte; the package must hold what a desktop and
# man(1) look for, filed alike (section games, man6, Categories=Game), be
# stripped, depend on the runtime libraries (never on -dev packages) and pass
# lintian without errors.
# Usage: install_root_test.sh BUILD_DIR BUILT_PROGRAM
set -euo pipefail
build="$1"
program="$2"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/lockstep_package_XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "package test: $*" >&2
  exit 1
}

if ! cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  fail "cpack failed"
fi
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "not one .deb in $work/out: ${debs[*]}"
deb="${debs[0]}"
echo "package test: $(basename "$deb"), $(stat -c %s "$deb") bytes"

version="$("$program" --version | cut -d' ' -f2)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] ||
  fail "package version $(dpkg-deb -f "$deb" Version), program version $version"
depends="$(dpkg-deb -f "$deb" Depends)"
echo "package test: Depends: $depends"
names="$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")"
for library in libc6 libstdc++6 libsdl2-2.0-0 libsdl2-mixer-2.0-0 libepoxy0 libjpeg62-turbo \
  libpng16-16 libgl1 libegl1; do
  grep -qxF "$library" <<<"$names" || fail "Depends lacks $library"
done
if grep -qE -- '-dev$' <<<"$names"; then
  fail "Depends names a development package"
fi

dpkg -x "$deb" "$work/root"
root="$work/root"
for file in usr/games/lockstep usr/share/lockstep/data/muzik/turb.mp3 \
  usr/share/lockstep/data/sync/sync.dat usr/share/lockstep/data/scenes/ov.3ds \
  usr/share/applications/lockstep.desktop usr/share/icons/hicolor/48x48/apps/lockstep.png \
  usr/share/icons/hicolor/128x128/apps/lockstep.png \
  usr/share/icons/hicolor/256x256/apps/lockstep.png usr/share/man/man6/lockstep.6.gz \
  usr/share/doc/lockstep/copyright usr/share/doc/lockstep/changelog.gz; do
  [ -s "$root/$file" ] || fail "the package has no $file"
done
[ ! -e "$root/usr/share/lockstep/data/.generated" ] || fail "the build's stamp file was installed"
if readelf -S --wide "$root/usr/games/lockstep" | grep -qE '\.(symtab|debug_info) '; then
  fail "the installed program is not stripped"
fi
"$here/manual_options_test.sh" "$root/usr/games/lockstep" "$root/usr/share/man/man6/lockstep.6.gz"
# The package's section, the manual's and the menu's category say the same thing:
# a show to watch is filed with the games and demos (Debian's games, manual
# section 6, the desktop's Game).
[ "$(dpkg-deb -f "$deb" Section)" = games ] ||
  fail "the package's section is $(dpkg-deb -f "$deb" Section), not games"
zcat "$root/usr/share/man/man6/lockstep.6.gz" | grep -qE '^\.TH LOCKSTEP "?6"? ' ||
  fail "the manual page is not in section 6"
grep -qE '^Categories=(.*;)?Game;' "$root/usr/share/applications/lockstep.desktop" ||
  fail "the desktop entry's categories lack Game"

# Both programs at once, each in an empty folder; a run that never ends is
# killed so the test fails instead of holding the suite.
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
unset LOCKSTEP_DATA
still() {
  mkdir "$work/$1"
  (cd "$work/$1" && timeout -s KILL 600 "$2" --frames 169.5 --out stills --step 100 2>stderr)
}
still installed "$root/usr/games/lockstep" &
installed=$!
still built "$program" &
built=$!
wait $installed || fail "the installed program failed: $(tail -n 1 "$work/installed/stderr")"
wait $built || fail "the built program failed: $(tail -n 1 "$work/built/stderr")"
if ! cmp "$work/installed/stills/frame_000169500.png" "$work/built/stills/frame_000169500.png"; then
  # Stills need no sound, so a program without its data still runs; what it
  # said about its files tells why the picture differs.
  grep -v 'show time' "$work/installed/stderr" | head -n 5 >&2
  fail "the installed program's still at 169.5 s differs from the build's"
fi

if ! lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1; then
  cat "$work/lintian.log" >&2
  fail "lintian reports errors"
fi
sed 's/^/package test: lintian: /' "$work/lintian.log"
echo "package test: the installed program found its data and wrote the build's still"
