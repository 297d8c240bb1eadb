#!/usr/bin/env bash
# `cpack -G DEB` in the build tree: the package's name, version and Depends (computed
# from the binaries: the runtime libraries, nothing of the build or the tests), and its
# file list, from dpkg-deb -I and -c. Leaves the package in OUT for the lint tests.
# Usage: deb_package.sh BUILD_DIR OUT VERSION
set -euo pipefail
build=$1 out=$2 version=$3
rm -rf "$out"
(cd "$build" && cpack -G DEB -B "$out") >"$out.log" 2>&1 || { cat "$out.log"; exit 1; }
deb="$out/tarnby-ed_${version}_amd64.deb"
[ -f "$deb" ] || { echo "no $deb:"; ls "$out"; exit 1; }

status=0
field() { dpkg-deb -f "$deb" "$1"; }
expect() {  # expect WHAT ACTUAL EXPECTED
  [ "$2" = "$3" ] && return
  printf '%s:\n  got      %s\n  expected %s\n' "$1" "$2" "$3"
  status=1
}
expect Package "$(field Package)" tarnby-ed
expect Version "$(field Version)" "$version"
expect Architecture "$(field Architecture)" amd64
dpkg-deb -I "$deb" control >/dev/null
# The package names of Depends, without their versions, in order.
depends=$(field Depends | tr ',' '\n' | sed 's/(.*)//; s/ //g' | paste -sd' ')
expect Depends "$depends" "libc6 libfltk-images1.3 libfltk1.3 libgcc-s1 libpng16-16 libstdc++6 libx11-6"

files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort | paste -sd' ')
expected=(
  ./usr/bin/tarnby-ed ./usr/bin/tarnby-level
  ./usr/share/applications/tarnby-ed.desktop
  ./usr/share/doc/tarnby-ed/changelog.gz ./usr/share/doc/tarnby-ed/copyright
)
for size in 128 16 22 24 256 32 48 64; do
  expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/tarnby-ed.png")
done
expected+=(
  ./usr/share/man/man1/tarnby-ed.1.gz ./usr/share/man/man1/tarnby-level.1.gz
  ./usr/share/metainfo/org.example.tarnby_ed.metainfo.xml
  ./usr/share/tarnby-ed/demo/Scenery.txt ./usr/share/tarnby-ed/demo/caverns.txt
  ./usr/share/tarnby-ed/demo/gfx.png ./usr/share/tarnby-ed/demo/meadow.txt
  ./usr/share/tarnby-ed/demo/skyway.txt
)
expect "Files" "$files" "$(printf '%s\n' "${expected[@]}" | sort | paste -sd' ')"
[ "$status" -ne 0 ] || echo "$deb: Depends $(field Depends)"
exit "$status"
