#!/usr/bin/env bash
# The bash completion of tavoctl completes commands, options and values.
# Usage: tavoctl_completion_test.sh COMPLETION-FILE
set -uo pipefail
source /usr/share/bash-completion/bash_completion || { echo "bash-completion is not installed" >&2; exit 1; }
source "$1"
failures=0

# expect "WORDS" "WORD THAT MUST BE OFFERED" ["WORD THAT MUST NOT BE"]
expect() {
  read -r -a COMP_WORDS <<<"$1"
  [[ $1 == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$1
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _tavoctl
  local offered=" ${COMPREPLY[*]} "
  if [[ $offered != *" $2 "* ]] || { [ $# -gt 2 ] && [[ $offered == *" $3 "* ]]; }; then
    echo "FAIL '$1': offered${offered}" >&2
    failures=$((failures + 1))
  fi
}

expect "tavoctl st" stream
expect "tavoctl -d 127.0.0.1 " connections
expect "tavoctl position --" --watch --rate
expect "tavoctl stream --" --duration --watch
expect "tavoctl stream --format " hdf5
expect "tavoctl key so" soft2
expect "tavoctl io --out " 2=1
expect "tavoctl --timeout 300 lcd --" --raw
[ "$failures" -eq 0 ]
