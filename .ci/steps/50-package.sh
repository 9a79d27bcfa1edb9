#!/usr/bin/env bash
# The Debian package, as a system installation: built with cpack from
# build/ (the Release build .ci/run tested), checked with lintian, then
# installed with apt on this machine (which runs no systemd: the
# maintainer scripts must cope), where it must
# have made the system user talven, the installation in /var/lib/talven with
# the call, the mirror and Canada's list debconf was given (the last two in
# its update.conf), /etc/talven/talven.CFG pointing at it and the enabled
# timers (daily, and the first update's), without a request to the mirror;
# schedule says the package's timer updates it; a host program in another
# directory looks calls up through it, and the service's own command
# updates it as talven from the local download site.  Then apt remove (units
# gone, data kept) and apt purge (all gone), and once more without a call
# (the placeholder check warns of, and postinst says how to set).
# Needs root, lintian, systemd-analyze and python3 (.ci/install-deps).
set -euo pipefail
cd "$(dirname "$0")/../.."

fail() { echo "50-package: $*" >&2; exit 1; }
[ "$(id -u)" = 0 ] || fail "installs the package, so it runs as root"
export DEBIAN_FRONTEND=noninteractive

# From build/, the Release build with -g that .ci/run made and tested (-g:
# the debugging symbols package gets the debugging information too).
dir=build
grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$dir/CMakeCache.txt" ||
  fail "$dir is not the Release build .ci/run configures"
grep -q '^CMAKE_CXX_FLAGS:STRING=-g$' "$dir/CMakeCache.txt" || fail "$dir is not built with -g"
rm -f "$dir"/talven_*.deb "$dir"/talven-dbgsym_*.ddeb
cmake --build "$dir" -j "${TALVEN_CI_JOBS:-$(nproc)}"
cmake --build "$dir" --target deb
deb=$(ls "$dir"/talven_*.deb)
ddeb=$(ls "$dir"/talven-dbgsym_*.ddeb)
echo "=== $deb"
dpkg-deb --info "$deb"
contents=$(dpkg-deb --contents "$deb")
echo "$contents"

depends=$(dpkg-deb --field "$deb" Depends)
for library in adduser debconf libc6 libstdc++6 libzip4 libcurl4; do
  [[ "$depends" == *"$library"* ]] || fail "Depends lacks $library: $depends"
done
for file in usr/bin/talven usr/bin/talven-book usr/share/man/man1/talven.1.gz \
            usr/share/man/man1/talven-book.1.gz usr/share/talven/MESSAGES.TXT \
            usr/share/doc/talven/copyright usr/share/doc/talven/changelog.gz \
            lib/systemd/system/talven-update.service lib/systemd/system/talven-update.timer \
            lib/systemd/system/talven-first-update.timer; do
  grep -q " \./$file\$" <<<"$contents" || fail "the package lacks /$file"
done
[[ "$(dpkg-deb --contents "$ddeb")" == *"/usr/lib/debug/.build-id/"*".debug"* ]] ||
  fail "the debugging symbols package holds no symbols"
echo "=== lintian"
# No tag is suppressed: the package is native (its changelog closes no
# bug), the debug files hold the -g build's information, and the one
# override (statically-linked-binary, for talven) says why.
lintian --fail-on error,warning "$deb" "$ddeb" || fail "lintian found errors or warnings"

scratch=$(mktemp -d)
server=
cleanup() {
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
# A machine where an earlier run left the package behind starts clean.
if dpkg -s talven >/dev/null 2>&1; then apt-get purge -y talven >/dev/null; fi

# The download site on this machine, standing in for a mirror of the public
# one: the weekly file and Canada's list.
mkdir -p "$scratch/dump" "$scratch/site/complete" "$scratch/site/canada" "$scratch/list"
"$dir/tools/talven-book" import-uls --write-synthetic-dump "$scratch/dump" 200
(cd "$scratch/dump" && zip -q -X "$scratch/site/complete/l_amat.zip" HD.dat EN.dat AM.dat)
"$dir/tools/talven-book" import-ised --write-synthetic-list "$scratch/list/amateur_delim.txt" 50
(cd "$scratch/list" && zip -q -X "$scratch/site/canada/amateur_delim.zip" amateur_delim.txt)
source .ci/download-site.sh
start_download_site "$scratch" 300

echo "=== apt install, the call, the mirror and Canada's list given by debconf"
printf '%s\n' "talven talven/call string k3abc" "talven talven/source string $mirror" \
  "talven talven/canada boolean true" | debconf-set-selections
apt-get install -y "./$deb" | tee "$scratch/install.log"
dpkg -V talven || fail "the installed files differ from the package's md5sums"
root=/var/lib/talven
getent passwd talven >/dev/null || fail "no system user talven"
[ "$(stat -c %U "$root" "$root/talven.CFG" "$root/CALLBK/CALLBKC.DAT" | sort -u)" = talven ] ||
  fail "$root is not the talven user's"
[ "$(readlink /etc/talven/talven.CFG)" = "$root/talven.CFG" ] ||
  fail "/etc/talven/talven.CFG does not point at $root/talven.CFG"
for timer in talven-update.timer talven-first-update.timer; do
  [ -L "/etc/systemd/system/timers.target.wants/$timer" ] || fail "$timer is not enabled"
done
systemd-analyze verify /lib/systemd/system/talven-update.timer \
  /lib/systemd/system/talven-first-update.timer \
  /lib/systemd/system/talven-update.service || fail "systemd refuses the units"
grep -qx 'OnActiveSec=1min' /lib/systemd/system/talven-first-update.timer ||
  fail "the first update does not come soon after installation"
# The mirror and Canada's list from debconf, in update.conf; and the
# maintainer scripts asked the mirror nothing.
grep -qx "source = $mirror" "$root/update.conf" || fail "update.conf lacks the mirror"
grep -qx 'canada = yes' "$root/update.conf" || fail "update.conf lacks Canada's list"
[ "$(stat -c %U "$root/update.conf")" = talven ] || fail "update.conf is not the talven user's"
[ ! -s "$scratch/requests" ] || fail "the maintainer scripts asked the mirror: $(cat "$scratch/requests")"
grep -q "the first update runs a minute after the" "$scratch/install.log" ||
  fail "postinst does not say when the first update runs"
# schedule on the package's installation names the package's timer, and
# offers no crontab line; status names it too.
out=$(talven-book schedule "$root") || fail "schedule on the package's installation failed"
echo "$out"
[[ "$out" == *"the package's timer talven-update.timer updates it"* && "$out" != *crontab* ]] ||
  fail "schedule does not say that the package's timer updates $root"
[[ "$(talven-book status "$root" || true)" == *"run by           the package's talven-update.timer"* ]] ||
  fail "status does not name the package's timer"
grep -qx 'User=talven' /lib/systemd/system/talven-update.service ||
  fail "the service does not run as talven"
runuser -u talven -- talven-book check --config /etc/talven/talven.CFG
[[ "$(runuser -u talven -- talven-book check --config /etc/talven/talven.CFG)" == \
   *'line 0, the own call ($O): "K3ABC"'* ]] || fail "the call from debconf did not reach the station file"

# Records written as the owner, looked up by another user in a directory
# that holds no installation, with nothing in its environment to help.
printf 'K3ABC,PUBLIC,,JOHN,Q,,95032,27031,12 ELM ST,SPRINGFIELD,MA,01101,EXTRA\nKA3XYZ,K3ABC\n' \
  >"$scratch/us.txt"
printf 'VE3AAA,ROY,,ANNE,,,,,1 BAY ST,TORONTO,ON,M5J 2N8,BASIC\n' >"$scratch/canada.txt"
printf 'K3ABC,On 40 m most mornings.\n' >"$scratch/wp.txt"
chmod -R a+rX "$scratch"
runuser -u talven -- talven-book build "$root" --us "$scratch/us.txt" --canada "$scratch/canada.txt"
runuser -u talven -- talven-book wp "$root" --from "$scratch/wp.txt"
lookup() {
  (cd / && runuser -u nobody -- env -i PATH=/usr/bin:/bin HOME=/nonexistent talven - - - - "$1")
}
for case in K3ABC:SPRINGFIELD KA3XYZ:SPRINGFIELD VE3AAA:TORONTO "K3ABC:On 40 m most mornings."; do
  call=${case%%:*}
  out=$(lookup "$call") || fail "talven $call ended with $?"
  echo "$out"
  [[ "$out" == *"${case#*:}"* ]] || fail "talven $call did not print ${case#*:}"
done

# The service's command, as the service runs it, from the mirror debconf
# was given.
echo "=== the daily update, as talven"
exec_start=$(sed -n 's/^ExecStart=//p' /lib/systemd/system/talven-update.service)
# The whole weekly file replaces the book of two records: let it shrink.
runuser -u talven -- $exec_start --allow-shrink
# A record the import wrote (not a cross-reference), whose call is its own
# key (no space in field 0).
call=$(awk -F, 'NF > 2 && $1 !~ / / { print $1; exit }' "$root/CALLBK/CALLBKC.DAT")
[ -n "$call" ] || fail "the update wrote no record"
out=$(lookup "$call") || fail "talven $call ended with $?"
echo "$out"
[[ "$out" == *"$call"* && "$out" != *"not found"* ]] || fail "the update did not bring $call"
[[ "$(lookup K3ABC)" == *"not found"* ]] || fail "the update did not replace the book"
call=$(awk -F, 'NF > 2 && $1 !~ / / { print $1; exit }' "$root/DXBOOKS/CANADA.CBK")
[ -n "$call" ] || fail "the update wrote no Canada record"
[[ "$(lookup "$call")" != *"not found"* ]] || fail "the update did not bring Canada's $call"
kill "$server"; server=

# dpkg-reconfigure asks again, offering what the installation holds: a new
# call, Canada's list off, and an address that is none, asked again and
# left empty (the public site).  The teletype frontend reads the answers.
echo "=== dpkg-reconfigure"
printf 'w1aw\nno\nftp://mirror/\n\n' | DEBIAN_FRONTEND=teletype dpkg-reconfigure talven |
  tee "$scratch/reconfigure.log"
grep -q "Not an http:// or https:// address" "$scratch/reconfigure.log" ||
  fail "dpkg-reconfigure took an address that is none"
[[ "$(runuser -u talven -- talven-book check --config /etc/talven/talven.CFG)" == \
   *'line 0, the own call ($O): "W1AW"'* ]] || fail "dpkg-reconfigure did not write the new call"
grep -qx 'canada = no' "$root/update.conf" || fail "dpkg-reconfigure did not turn Canada's list off"
! grep -q '^source' "$root/update.conf" || fail "dpkg-reconfigure did not take the public site"

echo "=== apt remove"
apt-get remove -y talven
[ ! -e /lib/systemd/system/talven-update.timer ] || fail "remove left the timer unit"
[ ! -e /lib/systemd/system/talven-first-update.timer ] || fail "remove left the first update's timer"
[ ! -e /usr/bin/talven ] || fail "remove left the program"
[ -e "$root/CALLBK/CALLBKC.DAT" ] || fail "remove took the installation's data"
echo "=== apt purge"
apt-get purge -y talven
[ ! -e "$root" ] || fail "purge left $root"
[ ! -e /etc/talven ] || fail "purge left /etc/talven"
for timer in talven-update.timer talven-first-update.timer; do
  [ ! -e "/etc/systemd/system/timers.target.wants/$timer" ] || fail "purge left $timer enabled"
done

echo "=== apt install without a call: the placeholder, which check warns of"
apt-get install -y "./$deb" >"$scratch/install.log"
grep -q "no own call was given, so the heading names the station NOCALL; sudo dpkg-reconfigure talven sets it" \
  "$scratch/install.log" || fail "postinst does not say how to give the call"
grep -qx 'canada = no' "$root/update.conf" || fail "update.conf does not say canada = no"
[[ "$(runuser -u talven -- talven-book check --config /etc/talven/talven.CFG)" == \
   *"warning: $root/STATION.DAT: the own call is NOCALL"* ]] ||
  fail "check does not warn of the placeholder call"
[[ "$(lookup K3ABC)" == "Callbook lookup at NOCALL"* ]] || fail "no lookup with the placeholder"
apt-get purge -y talven >/dev/null
[ ! -e "$root" ] || fail "purge left $root"
echo "50-package: the package installs a whole system installation, and removes it again"
