# Suite running for scripts/test, sourced, not run. A suite is a command with a name and a
# wall-clock bound; its output goes to a log of its own that is printed whole when it ends, so
# suites run side by side never interleave their lines. Each suite's time and outcome are kept
# for the closing summary, and a failed or overrun suite never stops the suites after it.
#
# A suite whose runner can say which test it is running names a file in ORVANE_RUNNING_FILE
# (the Vitest suites write the test they start there); when the bound ends the suite, that line
# is printed with the failure.

suites_dir=""

suites_init() {
  suites_dir="$(mktemp -d "${TMPDIR:-/tmp}/orvane-suites.XXXXXX")"
}

# run_suite NAME BOUND-SECONDS COMMAND... (a program, or a shell function exported with export -f)
run_suite() {
  local name=$1 bound=$2
  shift 2
  local log="$suites_dir/$name.log" running="$suites_dir/$name.running"
  local start end rc
  start=$(date +%s)
  # --kill-after: a suite that ignores the TERM is still ended.
  ORVANE_RUNNING_FILE="$running" timeout --kill-after=30 "$bound" bash -c '"$@"' suite "$@" >"$log" 2>&1 && rc=0 || rc=$?
  end=$(date +%s)
  {
    echo "== $name"
    cat "$log"
    if [ "$rc" = 124 ] || [ "$rc" = 137 ]; then
      echo "$name: ended by its bound of $bound s"
      [ -s "$running" ] && echo "$name: was running: $(tail -n 1 "$running")"
    fi
    echo "== $name: $([ "$rc" = 0 ] && echo passed || echo "FAILED (exit $rc)") in $((end - start)) s"
  } | flock "$suites_dir/.print" cat
  printf '%s\t%s\t%s\n' "$name" "$((end - start))" "$rc" >>"$suites_dir/results"
  return 0
}

# Prints every suite's time and outcome; answers non-zero when any failed.
suites_summary() {
  local failed=0 name secs rc
  echo
  echo "== summary"
  while IFS=$'\t' read -r name secs rc; do
    if [ "$rc" = 0 ]; then
      printf '  %-22s %5s s  passed\n' "$name" "$secs"
    else
      printf '  %-22s %5s s  FAILED (exit %s)\n' "$name" "$secs" "$rc"
      failed=$((failed + 1))
    fi
  done <"$suites_dir/results"
  local total
  total=$(grep -c '' "$suites_dir/results")
  echo "suites: $((total - failed)) passed, $failed failed"
  rm -rf "$suites_dir"
  [ "$failed" = 0 ]
}
