#!/usr/bin/env bash
# The lints of what the package ships, each where its tool is installed (exit 77, which
# CTest reports as skipped, when none is):
#   lint.sh desktop DEB   desktop-file-validate on the desktop entry; any message fails
#   lint.sh man DEB       mandoc -T lint and groff -ww -z on each manual page, as man -l
#                         renders them; any message fails
#   lint.sh lintian DEB   lintian: no error and no warning. A warning kept on purpose is
#                         named after --suppress-tags here and in docs/TESTING.md, with why.
#   lint.sh appstream DEB appstreamcli validate on the AppStream metainfo, offline; any
#                         warning fails
set -euo pipefail
what=$1 deb=$2
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$deb" "$tree"

# Runs "$@" and fails when it fails or prints anything.
silent() {
  local said
  said=$("$@" 2>&1) && [ -z "$said" ] && return
  echo "$* said:"
  echo "$said"
  return 1
}

# Exit 77 (skipped) with a word on why, when the tool that lints is not installed.
need() {
  command -v "$1" >/dev/null && return
  echo "$1 is not installed (package $2): not checked"
  exit 77
}

case $what in
desktop)
  need desktop-file-validate desktop-file-utils
  silent desktop-file-validate "$tree/usr/share/applications/tarnby-ed.desktop"
  ;;
man)
  tools=0
  for page in "$tree"/usr/share/man/man1/*.1.gz; do
    zcat "$page" >"$tree/page.1"
    if command -v mandoc >/dev/null; then
      tools=1
      silent mandoc -T lint "$tree/page.1" || { echo "in $page"; exit 1; }
    fi
    if command -v groff >/dev/null; then
      tools=1
      silent groff -ww -z -man "$tree/page.1" || { echo "in $page"; exit 1; }
    fi
  done
  [ "$tools" = 1 ] || { echo "neither mandoc nor groff is installed: not checked"; exit 77; }
  ;;
lintian)
  need lintian lintian
  status=0
  said=$(lintian --fail-on error,warning "$deb" 2>&1) || status=$?
  # Run as root (as in CI) lintian says it would rather not; that line is no finding.
  said=$(grep -v '^running with root privileges' <<<"$said" || true)
  [ -z "$said" ] || echo "$said"
  [ "$status" -eq 0 ] || exit 1
  ;;
appstream)
  need appstreamcli appstream
  metainfo=("$tree"/usr/share/metainfo/*.metainfo.xml)
  [ -f "${metainfo[0]}" ] || { echo "no metainfo in $deb"; exit 1; }
  # Its one line of success is no finding; anything else is.
  said=$(appstreamcli validate --no-net --pedantic "${metainfo[@]}" 2>&1) || { echo "$said"; exit 1; }
  [ "$said" = "✔ Validation was successful." ] || { echo "$said"; exit 1; }
  ;;
esac
echo "$what: clean"
