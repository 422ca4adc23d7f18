#!/usr/bin/env bash
# The manual pages render without a warning, and corvane-cli's holds every
# command, subcommand and option that the program's help texts name.
# Usage: manpages.sh GENERATED_DIR CORVANE_CLI
set -u
dir=$1 cli=$2 failed=0

for page in corvane-cli.1 corvane.1 pellion-sim.1; do
  warnings=$(MANWIDTH=80 man --warnings -l "$dir/$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "$page renders with warnings:"; echo "$warnings"; failed=1
  fi
done

page=$(LC_ALL=C MANWIDTH=200 man -l "$dir/corvane-cli.1" 2>/dev/null | col -b)
if ! grep -q "^COMMANDS" <<<"$page"; then
  echo "corvane-cli.1 has no COMMANDS section"; exit 1
fi
expect() { # the page's text holds $1 (a subsection title with -x)
  if ! grep -qF "$@" <<<"$page"; then echo "corvane-cli.1 lacks: ${*: -1}"; failed=1; fi
}
for command in $("$cli" help | sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p'); do
  help=$("$cli" "$command" --help)
  expect -x "   $command"
  for option in $(grep -o -- '--[a-z][a-z0-9-]*' <<<"$help" | sort -u); do expect -- "$option"; done
  for sub in $(sed -n "s/^  corvane-cli $command \([a-z][a-z-]*\).*/\1/p" <<<"$help"); do
    expect -x "   $command $sub"
    for option in $("$cli" "$command" "$sub" --help | grep -o -- '--[a-z][a-z0-9-]*' | sort -u); do
      expect -- "$option"
    done
  done
done
exit $failed
