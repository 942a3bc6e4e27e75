#!/usr/bin/env bash
# The manual page against the program it documents: every option that --help
# lists is a term of the page, and the page carries the version --version prints.
# Usage: manual_options_test.sh PROGRAM MANUAL (lockstep.6 or lockstep.6.gz)
set -euo pipefail
program="$1"
manual="$2"
fail() {
  echo "manual test: $*" >&2
  exit 1
}

[ -s "$manual" ] || fail "$manual is missing or empty"
# roff writes each hyphen of an option as \-.
page="$(zcat -f "$manual" | sed 's/\\-/-/g')"
options="$("$program" --help | grep -oE '^[[:space:]]+--[a-z][a-z0-9-]*' | tr -d '[:blank:]')"
[ -n "$options" ] || fail "$program --help lists no options"
for option in $options; do
  grep -qF "\\fB$option\\fR" <<<"$page" || fail "$manual does not list $option"
done

version="$("$program" --version)"
grep -E '^\.TH ' <<<"$page" | grep -qF "\"$version\"" ||
  fail "$manual is not for \"$version\": $(grep -E '^\.TH ' <<<"$page")"
echo "manual test: $(wc -w <<<"$options") options of --help listed in $manual, version $version"
