#!/usr/bin/env bash
# The bash and zsh completion of corvane-cli offer every command, a
# command's options as its help names them, the values an option or argument
# is one of, and files by their kind's extension (in any case) with folders.
# Usage: completion.sh BASH_COMPLETION ZSH_COMPLETION CORVANE_CLI
set -u -f
bash_script=$(realpath "$1") zsh_script=$(realpath "$2") cli=$(realpath "$3") failed=0
work=$(mktemp -d) && trap 'rm -rf "$work"' EXIT
cd "$work" && touch a.mlb B.MLB c.eqb d.txt e.po F.CSV && mkdir sub

# What bash offers after the words (the last one being completed).
offered_bash() {
  bash -c 'source "$0"; COMP_WORDS=(corvane-cli "$@"); COMP_CWORD=$#; _corvane_cli
           printf "%s\n" "${COMPREPLY[@]}"' "$bash_script" "$@" | sort
}
# The same from zsh, its completion functions replaced by ones that print
# the candidates they were given ("_files:-g:PATTERN" for files).
offered_zsh() {
  zsh -f -c 'compadd() { while [[ $1 == -* && $1 != -- ]]; do shift; done; [[ $1 == -- ]] && shift; print -l -- $@; }
             _files() { print -r -- "_files:${(j.:.)@}"; }
             _describe() { local list=${@[-1]}; print -l -- ${${(P)list}%%:*}; }
             source "$0"; words=(corvane-cli "$@"); CURRENT=$#words; PREFIX=$words[-1]; _corvane-cli' \
    "$zsh_script" "$@" | sort
}
# check SHELL "WORDS" "OFFERED" ["NOT OFFERED"]
check() {
  local got; read -r -a words <<<"$2"; [[ $2 == *" " || -z $2 ]] && words+=("")
  got=$("offered_$1" "${words[@]}")
  for want in $3; do
    grep -qxF -- "$want" <<<"$got" || { echo "$1 \"$2\": $want not offered (got: $(echo $got))"; failed=1; }
  done
  for unwanted in ${4-}; do
    ! grep -qxF -- "$unwanted" <<<"$got" || { echo "$1 \"$2\": $unwanted offered"; failed=1; }
  done
}
options_of() { "$cli" "$@" --help | grep -o -- '--[a-z][a-z0-9-]*' | sort -u; }

commands=$("$cli" help | sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p')
check bash "" "$commands --help --version"
check zsh "" "$commands"
for command in list apply "equations add" "report add" "display edit" "cards edit" "file get"; do
  check bash "$command --" "$(options_of $command)"
  check zsh "$command -" "$(options_of $command)"
done

while IFS='|' read -r words offered unwanted; do
  [ -n "$words$offered" ] || continue
  check bash "$words" "$offered" "$unwanted"
done <<'CASES'
equations |new add build list --help|a.mlb
info |a.mlb B.MLB sub|c.eqb d.txt --json
diff a.mlb |a.mlb B.MLB sub|c.eqb
equations list |c.eqb sub|a.mlb
equations build c.eqb -o |sub|a.mlb c.eqb
translation import x.lgb |e.po F.CSV sub|a.mlb d.txt
logs |event audit transaction|a.mlb
logs event |a.mlb B.MLB|event
logs event a.mlb -o |d.txt sub|a.mlb
export a.mlb --format |json csv|a.mlb
contact a.mlb --on-error |abort retry ignore|a.mlb
list --dir 3 |a.mlb B.MLB|
get a.mlb 1 ||a.mlb sub
file |get put|a.mlb
file get --attempts 3 |a.mlb|get
CASES

while IFS='|' read -r words offered; do
  [ -n "$words" ] || continue
  check zsh "$words" "$offered"
done <<'CASES'
equations |new add build list --help
info |_files:-g:*.(#i)(mlb)
translation import x.lgb |_files:-g:*.(#i)(csv|po)
logs |event audit transaction
export a.mlb --format |json csv
CASES
exit $failed
