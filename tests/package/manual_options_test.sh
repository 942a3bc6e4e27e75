#!/usr/bin/env bash
# The manual page against the program it documents: every option that --help
# lists (each of its names) is a term of the page, the exit status is one
# section, and the page carries the version --version prints.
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
# An entry of --help starts a line: "  --mute", "  -h, --help".
options="$("$program" --help | grep -oE '^  (-[a-z], )?--[a-z][a-z0-9-]*' | tr ',' ' ' | tr -s '[:blank:]' '\n' | grep .)"
[ -n "$options" ] || fail "$program --help lists no options"
for option in $options; do
  grep -qF "\\fB$option\\fR" <<<"$page" || fail "$manual does not list $option"
done

# Said once: as its own section, not also as a paragraph of the options.
sections="$(grep -cE '^\.SH "?EXIT STATUS' <<<"$page" || true)"
mentions="$(grep -ciE 'exit status' <<<"$page" || true)"
[ "$sections" = 1 ] && [ "$mentions" = 1 ] ||
  fail "$manual gives the exit status $mentions times in $sections sections, not once"

version="$("$program" --version)"
grep -E '^\.TH ' <<<"$page" | grep -qF "\"$version\"" ||
  fail "$manual is not for \"$version\": $(grep -E '^\.TH ' <<<"$page")"
echo "manual test: $(wc -w <<<"$options") options of --help listed in $manual, version $version"
