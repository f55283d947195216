# Sourced by the test scripts: one tavosim for the script's own checks.
#   tavo_sim_start SIM ADDRESS LOG [OPTIONS...]  starts it on ADDRESS and waits (10 s at
#                                                 most) until it listens; on failure it
#                                                 prints the log and returns 1
#   tavo_sim_stop                                 ends it (the caller traps it on EXIT)
tavo_sim_pid=
tavo_sim_stop() {
  [ -n "$tavo_sim_pid" ] || return 0
  kill "$tavo_sim_pid" 2>/dev/null || true
  wait "$tavo_sim_pid" 2>/dev/null || true
  tavo_sim_pid=
}
tavo_sim_start() {
  local sim=$1 address=$2 log=$3
  shift 3
  tavo_sim_stop
  : >"$log"
  timeout 600 "$sim" --address "$address" "$@" >"$log" 2>&1 &
  tavo_sim_pid=$!
  local deadline=$((SECONDS + 10))
  until grep -q "listening on" "$log"; do
    if ! kill -0 "$tavo_sim_pid" 2>/dev/null || [ $SECONDS -ge $deadline ]; then
      echo "the emulator did not start on $address (is $address:1050 in use?):" >&2
      cat "$log" >&2
      return 1
    fi
    sleep 0.05
  done
}
