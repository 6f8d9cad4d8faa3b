#!/usr/bin/env bash
# Runs several seeds of the soak side by side until a deadline and sums their counts.
#
#   tests/soak/run-soaks.sh BUILD MINUTES [FIRST_SEED [SEEDS [SOAK OPTIONS...]]]
#
# e.g. tests/soak/run-soaks.sh build/release 60 1 4 --online: seeds 1 to 4 for an hour, each in
# /tmp/tv-soak-SEED with its output in /tmp/tv-soak-SEED.out. Exit status 1 when any seed failed.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?build folder}
minutes=${2:?minutes}
first=${3:-1}
seeds=${4:-3}
shift $(($# < 4 ? $# : 4))
deadline=$(($(date +%s) + minutes * 60))

pids=()
for ((seed = first; seed < first + seeds; seed++)); do
  python3 "$here/soak.py" --build "$build" --seed "$seed" --steps 1000000000 --deadline "$deadline" \
    --work "/tmp/tv-soak-$seed" "$@" >"/tmp/tv-soak-$seed.out" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done

for ((seed = first; seed < first + seeds; seed++)); do
  tail -n 1 "/tmp/tv-soak-$seed.out"
  grep -c '^FAILURE' "/tmp/tv-soak-$seed.out" | sed "s/^/  failures reported by seed $seed: /"
done
python3 - "$first" "$seeds" <<'EOF'
import json, sys
first, seeds = int(sys.argv[1]), int(sys.argv[2])
total = {}
for seed in range(first, first + seeds):
    try:
        with open(f"/tmp/tv-soak-{seed}/counts.json") as f:
            counts = json.load(f)
    except OSError:
        print(f"seed {seed}: no counts (it did not finish; see /tmp/tv-soak-{seed}.out)")
        continue
    for key, value in counts.items():
        total[key] = total.get(key, 0) + value
print("all seeds: " + ", ".join(f"{k} {v}" for k, v in total.items()))
EOF
exit $status
