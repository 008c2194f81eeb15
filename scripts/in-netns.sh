#!/usr/bin/env bash
# Runs a command in a network namespace of its own with only loopback up, so that tests binding
# the fixed ports (5645, 5646) in several checkouts at once cannot collide, and nothing the
# command sends can leave the machine. Needs root (or unprivileged user namespaces).
#   scripts/in-netns.sh ./test -R tcpip
set -euo pipefail
if [[ $(id -u) -eq 0 ]]; then
    exec unshare -n -- bash -c 'ip link set lo up && exec "$@"' bash "$@"
else
    exec unshare -rn -- bash -c 'ip link set lo up && exec "$@"' bash "$@"
fi
