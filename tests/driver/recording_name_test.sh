#!/usr/bin/env bash
# scripts/recording-name: the name scripts/play records into never replaces an
# earlier recording unasked. Without a terminal the first free numbered name;
# on one (a pseudo-terminal made by script(1)) the answer to its question.
# Usage: recording_name_test.sh SCRIPT
set -euo pipefail
script_path="$(realpath "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() {
  echo "recording name test: $*" >&2
  exit 1
}

# Each case: the files there beforehand, and the name expected.
check() {
  local expected="$1"
  shift
  rm -rf ./* ./.[!.]* 2>/dev/null || true
  for file in "$@"; do
    case "$file" in
      link:*) ln -s "$work/nowhere" "${file#link:}" ;;
      *) : >"$file" ;;
    esac
  done
  local got
  got="$("$script_path" </dev/null 2>/dev/null)"
  [ "$got" = "$expected" ] || fail "with '$*' there: $got, not $expected"
}
check show.mp4
check show-2.mp4 show.mp4
check show-3.mp4 show.mp4 show-2.mp4
check show-2.mp4 show.mp4 show-3.mp4
check show-2.mp4 show.mp4.part
check show-2.mp4 link:show.mp4

# On a terminal it asks; yes keeps the name, anything else numbers it.
asked() {
  rm -rf ./*
  : >show.mp4
  printf '%s\n' "$1" | script -qec "'$script_path' >name.txt" /dev/null >/dev/null
  cat name.txt
}
[ "$(asked y)" = show.mp4 ] || fail "answered y: $(asked y)"
[ "$(asked n)" = show-2.mp4 ] || fail "answered n: $(asked n)"
echo "recording name test: passed"
