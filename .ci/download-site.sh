# The download site on this machine, standing in for a mirror of the public
# one (tools/fixtures/test_server.py), for the CI steps that update from
# one.  Sourced by them, from the top of the clone:
#
#   start_download_site DIR SECONDS
#
# serves the files below DIR/site on 127.0.0.1 for at most SECONDS,
# logging each request in DIR/requests (and answering with the faults
# DIR/faults names), and sets `server` (its process, which the step's
# cleanup kills) and `mirror` (its address, ending in '/').  Calls the
# step's `fail` when it has not started within 5 seconds.
start_download_site() {
  local dir=$1 seconds=$2
  python3 tools/fixtures/test_server.py --root "$dir/site" --port-file "$dir/port" \
    --log "$dir/requests" --faults "$dir/faults" --lifetime "$seconds" &
  server=$!
  for _ in $(seq 50); do [ -s "$dir/port" ] && break; sleep 0.1; done
  [ -s "$dir/port" ] || fail "the download site did not start"
  mirror="http://127.0.0.1:$(cat "$dir/port")/"
}
