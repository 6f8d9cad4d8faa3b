#!/usr/bin/env bash
# The soak's oracle finds a lost edit: a short run whose one edit is undone behind the model's
# back (soak.py --drop-edit) must end 1 with a failure naming the row of that edit.
#
#   tests/soak/PlantedLossTest.sh BUILD WORK SOAK_OPTIONS...
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?build folder}
work=${2:?work folder}
shift 2
out=$(python3 "$here/soak.py" --build "$build" --work "$work" "$@" 2>&1)
status=$?
printf '%s\n' "$out"
planted=$(printf '%s\n' "$out" | sed -n 's/^PLANTED LOSS at step [0-9]*: [a-z]* on [A-Za-z]* of \(.*\) dropped$/\1/p')
if [[ -z $planted ]]; then
  echo "no edit was dropped"
  exit 1
fi
if [[ $status -ne 1 ]]; then
  echo "the soak ended $status, not 1, with the edit of $planted dropped"
  exit 1
fi
# Besides the line that plants it, the soak prints only its failure reports and its counts.
if ! printf '%s\n' "$out" | grep -v '^PLANTED LOSS' | grep -qF "$planted"; then
  echo "no failure names $planted, the row whose edit was dropped"
  exit 1
fi
echo "the dropped edit of $planted was found"
