#!/usr/bin/env bash
# Starts tavo-sim in its TCP/IP redirector role on 127.0.0.1 and Tavo Remote with a settings
# folder of its own that enables only the TCP/IP link with that address. The user's own settings
# are never read or changed. When the application has exited (it is asked to quit first, so that
# its goodbye reaches the simulator), stops the simulator and removes the folder it made.
#
# With --two-devices a second simulated converter (a Dante card in its bay) answers as a Dante
# unit on 127.0.0.2; the application finds it through the simulator's DNS-SD library, and its
# settings enable the Dante link as well.
#
# Usage: scripts/run-with-simulator.sh <build-dir> [--screenshot FILE] [--home DIR] [--two-devices]
#                                      [-- tavo-sim options for the first device...]
set -euo pipefail

build=$1; shift
screenshot=""; home=""; sim_opts=(); devices=1
while (($#)); do
    case $1 in
        --screenshot) screenshot=$2; shift 2 ;;
        --two-devices) devices=2; shift ;;
        --home) home=$2; shift 2 ;;
        --) shift; sim_opts=("$@"); break ;;
        *) echo "unknown option: $1" >&2; exit 2 ;;
    esac
done

app="$build/src/app/TavoRemote_artefacts/RelWithDebInfo/Tavo Remote"
sim="$build/simulator/tavo-sim"
own_home=""
if [[ -z $home ]]; then
    home=$(mktemp -d "${TMPDIR:-/tmp}/tavo-run-XXXXXX")
    own_home=$home
fi
mkdir -p "$home/config/Vark"
settings="$home/config/Vark/TavoRemote.xml"
links=16   # TCP/IP
((devices == 1)) || links=24   # TCP/IP and Dante
if [[ ! -f $settings ]]; then
    cat > "$settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="ValidConnections" val="$links"/>
  <VALUE name="TCPIPAddress" val="127.0.0.1"/>
</PROPERTIES>
XML
fi
log="$home/config/Vark/TavoRemote.log"

# The application quits first (SIGTERM, as `kill` asks: settings saved, every device told
# goodbye), then the simulators and the X server stop, then the folder made here goes.
pids=(); app_pid=""
cleanup() {
    if [[ -n $app_pid ]] && kill -0 "$app_pid" 2>/dev/null; then
        kill -TERM "$app_pid" 2>/dev/null || true
        for _ in $(seq 1 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$app_pid" 2>/dev/null || true
    fi
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    [[ -z $own_home ]] || rm -rf -- "$own_home"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The simulators and the X server have sessions of their own: Ctrl-C in the terminal reaches the
# application alone, which still has its converters to say goodbye to.
setsid "$sim" --tcp 127.0.0.1 "${sim_opts[@]}" > "$home/tavo-sim.log" 2>&1 &
pids+=($!)
echo "tavo-sim: log in $home/tavo-sim.log"

app_env=(HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_STATE_HOME="$home/state")
if ((devices == 2)); then
    setsid "$sim" --dante 127.0.0.2 --xbay 21 --serial 22070124 > "$home/tavo-sim-dante.log" 2>&1 &
    pids+=($!)
    echo "tavo-sim (Dante unit on 127.0.0.2): log in $home/tavo-sim-dante.log"
    app_env+=(LD_LIBRARY_PATH="$(realpath "$build")/simulator/dnssd${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
              TAVO_SIM_DNSSD_SERVICES="Tavo-Dante=127.0.0.2")
fi

run_app() { env "${app_env[@]}" "$app"; }

if [[ -z $screenshot && -n "${DISPLAY:-}" ]]; then
    run_app
    exit 0
fi

# Without a display, or for a screenshot: a private Xvfb screen. The screenshot taken on its
# own goes to a new file of its own, which outlives the session folder.
if [[ -z $screenshot ]]; then
    screenshot=$(mktemp "${TMPDIR:-/tmp}/tavo-remote-screenshot-XXXXXX.png")
    echo "No display: running under Xvfb and saving a screenshot."
fi
display=:$((100 + RANDOM % 800))
setsid Xvfb "$display" -screen 0 1280x860x24 -nolisten tcp > /dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
sleep 1
env "${app_env[@]}" "$app" > "$home/app.log" 2>&1 &   # env execs the application: $! is its pid
app_pid=$!

# Wait until the device is shown, then give the meters a moment to stream.
found=0
for _ in $(seq 1 100); do
    found=$(grep -c "Found nDevice" "$log" 2>/dev/null) || found=${found:-0}
    ((found >= devices)) && break
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
done
if ((found < devices)); then
    echo "No screenshot: the simulated converter did not appear within 10 seconds." >&2
    for f in "$home"/tavo-sim*.log "$home/app.log" "$log"; do
        [[ -s $f ]] && { echo "--- $(basename "$f") (last lines) ---" >&2; tail -n 15 "$f" >&2; }
    done
    exit 1
fi
sleep 2
import -display "$display" -window root "$screenshot"
echo "Screenshot saved to $screenshot"
