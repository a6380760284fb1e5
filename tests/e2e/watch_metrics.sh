#!/usr/bin/env bash
# kelp-cli watch --metrics against the simulator, read by the real Prometheus tools: promtool
# checks the file of a drift run, a clean run and a failed run (which keeps the last success
# and the firmware, and shows no credentials); node_exporter serves it with escaped labels; a
# saved unit keeps metrics=; the shipped alert rules load and fire in `promtool test rules`.
# Usage: watch_metrics.sh <path-to-kelp-cli> <e2e-dir>   (KELP_BUILD_DIR names the build folder)
set -u

cli=${1:?usage: watch_metrics.sh <path-to-kelp-cli> <e2e-dir>}
e2e=${2:?usage: watch_metrics.sh <path-to-kelp-cli> <e2e-dir>}
source "$(dirname "$0")/lib/simulator.bash"
rules=$e2e/../../dist/prometheus/kelp-watch.rules.yml
exporter=$(command -v prometheus-node-exporter || command -v node_exporter)
if ! command -v promtool >/dev/null || [ -z "$exporter" ]; then
    echo "watch_metrics: skipped (promtool or prometheus-node-exporter missing; make deps installs them)"
    exit 77
fi
have_serial_port || { echo "watch_metrics: skipped (no serial port adapter)"; exit 77; }

exporter_pid=
trap '[ -n "$exporter_pid" ] && kill "$exporter_pid"; cleanup_simulator_run' EXIT
metric() {  # metric NAME: the value of NAME in the metrics file
    sed -n "s/^kelp_watch_$1{.*} \([^ ]*\)\$/\1/p" "$prom"
}
expect_metric() {
    [ "$(metric "$1")" = "$2" ] || fail "$3: kelp_watch_$1 is '$(metric "$1")', expected '$2'"
}
free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# A name a label must escape: a quote and a backslash.
name='north "hill"\1'
cp "$e2e/../../examples/sample.dat" "$work/$name.dat"
sed -e 's/^HangTime1(2)=.*\r$/HangTime1(2)=77\r/' "$work/$name.dat" >"$work/changed.dat"
mkdir "$work/textfile"
prom=$work/textfile/site.prom

start_sim --delay 0 --version 700 --dat "$work/changed.dat"
"$cli" watch "$work/$name.dat" --port "$device" --metrics "$prom" >/dev/null 2>"$work/drift.err"
[ $? -eq 1 ] || fail "drift: not exit 1: $(cat "$work/drift.err")"
out=$(promtool check metrics <"$prom" 2>&1) || fail "promtool check metrics: $out"
[ "$(stat -c %a "$prom")" = 644 ] || fail "drift: the file is $(stat -c %a "$prom"), not 644"
[ "$(ls -A "$work/textfile")" = site.prom ] || fail "drift: left beside it: $(ls -A "$work/textfile")"
expect_metric outcome 1 drift
expect_metric changed_settings 1 drift
grep -q '^kelp_watch_firmware_info{.*,firmware="700"} 1$' "$prom" || fail "drift: no firmware: $(cat "$prom")"
succeeded=$(metric last_success_timestamp_seconds)
[ -n "$succeeded" ] && [ $((succeeded - $(date +%s))) -le 0 ] || fail "drift: last success '$succeeded'"

# The file's own memory: no drift, one setting changed since the snapshot before.
sleep 1  # a new second for the new snapshot's name
start_sim --delay 0 --version 700 --dat "$work/$name.dat"
"$cli" watch "$work/$name.dat" --port "$device" --metrics "$prom" >/dev/null 2>&1 || fail "same: not exit 0"
expect_metric outcome 0 same
expect_metric snapshot_changed_settings 1 same
succeeded=$(metric last_success_timestamp_seconds)

# Unreachable: failed, with the last success and the firmware kept, and no credentials.
sleep 1
port=$(free_port)
"$cli" watch "$work/$name.dat" --port "tcp://bob:secret@127.0.0.1:$port/?key=hidden" \
    --metrics "$prom" >/dev/null 2>&1
expect_metric outcome 2 failed
expect_metric exit_status 4 failed
expect_metric last_success_timestamp_seconds "$succeeded" failed
[ "$(metric last_run_timestamp_seconds)" -gt "$succeeded" ] || fail "failed: the last run time did not move"
grep -q 'firmware="700"' "$prom" || fail "failed: the firmware was lost"
grep -q -e bob -e secret -e hidden "$prom" && fail "failed: the address's credentials are in the file"

# node_exporter serves it, labels escaped as written.
listen=$(free_port)
"$exporter" --web.listen-address="127.0.0.1:$listen" --collector.disable-defaults \
    --collector.textfile --collector.textfile.directory="$work/textfile" 2>"$work/exporter.err" &
exporter_pid=$!
for _ in $(seq 100); do
    served=$(python3 -c "import urllib.request as u
print(u.urlopen('http://127.0.0.1:$listen/metrics').read().decode())" 2>/dev/null) && break || sleep 0.1
done
grep -qxF "kelp_watch_outcome{controller=\"north \\\"hill\\\"\\\\1\",port=\"tcp://127.0.0.1:$port/\"} 2" <<<"$served" ||
    fail "node_exporter: $(grep -e kelp_watch_outcome -e textfile <<<"$served") $(tail -3 "$work/exporter.err")"
grep -qx 'node_textfile_scrape_error 0' <<<"$served" || fail "node_exporter: the textfile collector failed"

# A saved unit keeps metrics= and runs under its name.
export XDG_CONFIG_HOME=$work/config
"$cli" watch "$work/$name.dat" --port "$device" --metrics "$work/textfile/unit.prom" --save-unit hill >/dev/null ||
    fail "save-unit failed"
grep -qx "metrics=$work/textfile/unit.prom" "$work/config/kelp/watch/hill.conf" || fail "save-unit: no metrics= key"
"$cli" watch --unit hill >/dev/null 2>&1 || fail "unit: not exit 0"
prom=$work/textfile/unit.prom
grep -q '^kelp_watch_outcome{controller="hill",port="/dev/' "$prom" || fail "unit: $(cat "$prom")"

# The shipped rules load, and fire as their comments say.
out=$(promtool check rules "$rules" 2>&1) || fail "promtool check rules: $out"
cat >"$work/rules-test.yml" <<EOF
rule_files: ["$(realpath "$rules")"]
evaluation_interval: 1m
tests:
  - interval: 1m
    input_series:
      - series: 'kelp_watch_outcome{controller="a",port="p"}'
        values: '1x30'
      - series: 'kelp_watch_exit_status{controller="b",port="p"}'
        values: '0 4x300'
    alert_rule_test:
      - {eval_time: 10m, alertname: KelpControllerDrift, exp_alerts: [{exp_labels: {severity: warning, controller: a, port: p}, exp_annotations: {summary: a (p) has drifted}}]}
      - {eval_time: 2h, alertname: KelpControllerUnreachable, exp_alerts: []}
      - {eval_time: 4h, alertname: KelpControllerUnreachable, exp_alerts: [{exp_labels: {severity: warning, controller: b, port: p}, exp_annotations: {summary: b (p) has been unreachable for 3 hours}}]}
EOF
out=$(promtool test rules "$work/rules-test.yml" 2>&1) || fail "promtool test rules: $out"
exit $((failures > 0))
