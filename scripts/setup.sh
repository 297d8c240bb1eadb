#!/usr/bin/env bash
# Installs what is missing (Debian packages), then configures and builds into build/.
# Run by the editor, test, bench and fuzz commands; safe to run again. Extra arguments
# name more packages (the bench and fuzz commands add theirs). TARNBY_NO_INSTALL=1
# installs nothing; JOBS caps the parallel build jobs (default: every core).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
JOBS=${JOBS:-$(nproc)}

# The build needs the first six; the tests the rest (dpkg-dev and file for the package,
# strace to see what a save asks of the disk, x11-utils' xprop what the window tells the
# desktop).
required=(cmake g++ make libfltk1.3-dev libpng-dev nlohmann-json3-dev
          libgtest-dev libx11-dev xvfb xdotool x11-utils dpkg-dev file strace "$@")
# The lints of the desktop entry, the manual pages, the package and its AppStream
# metainfo, and what the test command adds in TARNBY_TEST_PACKAGES (the browser that
# shows the catalogue page): their tests report themselves skipped where these cannot be
# had.
optional=(desktop-file-utils mandoc groff-base lintian appstream ${TARNBY_TEST_PACKAGES:-})

# Prints the packages of "$@" that dpkg does not list as installed.
missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

# Why packages cannot be installed here, or nothing when they can.
why_not_installing() {
  if [ "${TARNBY_NO_INSTALL:-0}" = 1 ]; then
    echo "TARNBY_NO_INSTALL=1 is set"
  elif ! command -v apt-get >/dev/null || ! command -v dpkg-query >/dev/null; then
    echo "this system has no apt-get and dpkg"
  elif [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null; then
    echo "installing needs root, and sudo is missing"
  elif [ "$(id -u)" -ne 0 ] && ! [ -t 0 ] && ! sudo -n true 2>/dev/null; then
    echo "sudo wants a password and there is no terminal to ask on"
  fi
}

if command -v dpkg-query >/dev/null; then
  mapfile -t missing < <(missing_packages "${required[@]}")
  mapfile -t missing_optional < <(missing_packages "${optional[@]}")
else
  missing=("${required[@]}")
  missing_optional=("${optional[@]}")
fi
reason=
((${#missing[@]} + ${#missing_optional[@]} == 0)) || reason=$(why_not_installing)
if [ -n "$reason" ]; then
  echo "Needed: ${missing[*]:-nothing more}${missing_optional[*]:+ (optional: ${missing_optional[*]})}"
  echo "Not installing them because $reason: install them (or your system's equivalents) yourself; going on with the tools that are there."
elif ((${#missing[@]} + ${#missing_optional[@]})); then
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  install=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q)
  echo "Installing: ${missing[*]} ${missing_optional[*]}"
  "${as_root[@]}" apt-get update -q || true
  ((${#missing[@]} == 0)) || "${install[@]}" "${missing[@]}" ||
    echo "Could not install ${missing[*]}: going on with the tools that are there."
  # One at a time, so that one that cannot be had keeps no other from being installed.
  for p in "${missing_optional[@]}"; do
    "${install[@]}" "$p" || echo "Could not install $p: the tests that need it will be skipped."
  done
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$JOBS"
