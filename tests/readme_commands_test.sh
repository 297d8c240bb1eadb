#!/usr/bin/env bash
# Runs every command README.md shows, as a newcomer would type them, in a scratch copy of
# the clone with a scratch home, and fails when one fails. Blocks are fenced:
#   ```sh       commands, run in order in one shell; any failure fails the block
#   ```console  a transcript: the lines after "$ " are run in one shell, and what they print
#               (standard error too) must be the block's other lines, exactly
#   ```text     no command
# A block whose line before it is "<!-- not run: WHY -->" is not run (it needs root or a
# display); the comment does not show on the rendered page. An indented code block or a
# fence of another kind fails, so that no command escapes this test.
# Usage: readme_commands_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1 build_dir=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The clone as README's commands see it: demo/ and build/demo copied, so that what the
# commands write stays in the scratch folder; the rest of build/ linked. An install still
# writes its manifest into the real build tree (cmake_install.cmake names it by its full
# path), hence the link to it.
clone=$scratch/clone
mkdir -p "$clone/build" "$scratch/home"
cp -r "$source_dir/demo" "$clone/demo"
for entry in "$build_dir"/*; do
  [ "$(basename "$entry")" = demo ] || ln -s "$entry" "$clone/build/"
done
cp -r "$build_dir/demo" "$clone/build/demo"
ln -sfn "$build_dir/install_manifest.txt" "$clone/build/install_manifest.txt"
export HOME=$scratch/home

status=0 ran=0
# fail LINE WHAT OUTPUT
fail() {
  printf 'README.md:%s: %s\n%s\n' "$1" "$2" "$3"
  status=1
}

# Runs the ```sh block that starts at line $1, held in $2.
run_commands() {
  local said
  if said=$(cd "$clone" && bash -euo pipefail -c "$2" 2>&1); then
    ran=$((ran + 1))
  else
    fail "$1" "this block failed:" "$2"$'\n--- it said:\n'"$said"
  fi
}

# Runs the ```console block that starts at line $1, held in $2: each "$ " line is echoed
# as typed and run, keeping its exit status for the next one, so that "echo $?" works.
run_transcript() {
  local script='exec 2>&1' line said
  while IFS= read -r line; do
    [[ $line == '$ '* ]] || continue
    script+=$'\n'"__status=\$?; printf '%s\\n' $(printf '%q' "$line"); (exit \$__status)"
    script+=$'\n'"${line#\$ }"
  done <<<"$2"
  said=$(cd "$clone" && bash -c "$script" || true)
  if [ "$said" = "$2" ]; then
    ran=$((ran + 1))
  else
    fail "$1" "this transcript differs from what the commands print:" \
      "$(diff <(printf '%s\n' "$2") <(printf '%s\n' "$said") || true)"
  fi
}

number=0 fence= start=0 block= skip= previous= previous_blank=1
while IFS= read -r line || [ -n "$line" ]; do
  number=$((number + 1))
  if [ -n "$fence" ]; then
    if [ "$line" = '```' ]; then
      if [ -n "$skip" ]; then
        echo "README.md:$start: not run ($skip)"
      elif [ "$fence" = sh ]; then
        run_commands "$start" "$block"
      elif [ "$fence" = console ]; then
        run_transcript "$start" "$block"
      fi
      fence= block=
    else
      block+=${block:+$'\n'}$line
    fi
  elif [[ $line == '```'* ]]; then
    fence=${line#'```'} start=$number skip=
    case $fence in
    sh | console | text) ;;
    *) fail "$number" "a code block must be fenced as sh, console or text" "$line" ;;
    esac
    if [[ $previous =~ ^'<!-- not run: '(.+)' -->'$ ]]; then skip=${BASH_REMATCH[1]}; fi
  elif [ "$previous_blank" = 1 ] && [[ $line == '    '* ]]; then
    fail "$number" "an indented code block: fence it as sh, console or text" "$line"
  fi
  previous=$line
  [ -n "$line" ] && previous_blank=0 || previous_blank=1
done <"$source_dir/README.md"
[ -z "$fence" ] || fail "$start" "a code block is never closed" ""
# The package that the root-only lines install is the one the package's block made.
for deb in $(grep -o 'build/[^ ]*\.deb' "$source_dir/README.md" | sort -u); do
  [ -f "$clone/$deb" ] || fail 1 "README names $deb, which making the package did not make:" \
    "$(ls "$clone"/build/*.deb 2>&1)"
done
[ "$ran" -gt 0 ] || fail 1 "no block ran" ""
echo "$ran blocks ran"
exit "$status"
