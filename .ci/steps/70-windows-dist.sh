#!/usr/bin/env bash
# The Windows download, made from a clean Release build (windows-dist:
# the zip and the NSIS installer, stripped, each with its SHA-256 sum), and
# then used as a Windows user uses it, under wine in a prefix of its own,
# as fresh as a new machine:
#
#   - the installer, silent, with the call, a callbook folder with a space
#     in it and a mirror on 127.0.0.1: the programs in Program Files, the
#     entry in the list of programs, the callbook laid out for the call,
#     the computer's default %ProgramData%\talven\talven.CFG, the daily
#     task, and the first update, which it starts in the background and
#     which must bring the mirror's records;
#   - the daily task's command, run as the task runs it (with the
#     Last-Modified the first update kept: a request, nothing fetched);
#   - a lookup from a logger's folder that holds nothing, by an account
#     whose own default is not there: found through %ProgramData%;
#   - the uninstaller: programs, entry and task gone, the callbook and the
#     computer's default kept;
#   - the installer again over the kept callbook, with another call, and
#     the uninstaller with /REMOVEDATA: only the user's own file is left;
#   - the zip unpacked elsewhere: init, an import of the mirror's zip and a
#     lookup, with nothing else installed.
#
# Each is judged by what it left behind (files, the registry, the task),
# not by its exit status.  Prints how long the step took.
set -euo pipefail
cd "$(dirname "$0")/../.."
started=$SECONDS

fail() {
  echo "70-windows-dist: $*" >&2
  if [ -n "${drive:-}" ] && [ -f "$drive/Program Files/talven/setup.log" ]; then
    echo "--- setup.log" >&2
    cat "$drive/Program Files/talven/setup.log" >&2
  fi
  exit 1
}

scratch=$(mktemp -d)
server=
export WINEDEBUG=-all
export WINEPREFIX="$scratch/wine"
wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
cleanup() {
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
# The prefix is made before the build, which makes the sample books with
# the built tool under wine, and made whole: until what wineboot started
# has ended, the Task Scheduler's service is not there to connect to
# (0x80041315).
"$wine64" wineboot --init >/dev/null 2>&1 || true
"$wineserver" -w
drive="$WINEPREFIX/drive_c"
[ -d "$drive/windows" ] || fail "wine made no prefix in $WINEPREFIX"

# The Windows step's build (60-windows.sh: made afresh, Release, warnings
# as errors) serves, the download being its programs; run alone, this step
# makes one of its own without the tests.
dir=build-ci-windows
if ! grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$dir/CMakeCache.txt" 2>/dev/null; then
  dir=build-ci-windows-dist
  rm -rf "$dir"
  cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DTALVEN_TESTS=OFF -DTALVEN_WERROR=ON >/dev/null
fi
rm -rf "$dir/dist"
cmake --build "$dir" -j "${TALVEN_CI_JOBS:-$(nproc)}" --target windows-dist
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")
zip="$dir/dist/talven-$version-windows-x64.zip"
setup="$dir/dist/talven-$version-windows-x64-setup.exe"
echo "=== the download"
ls -l "$dir/dist"
(cd "$dir/dist" && sha256sum -c "${zip##*/}.sha256" "${setup##*/}.sha256") ||
  fail "a SHA-256 sum does not match its file"

# The zip: the four files at its top, the programs stripped, the README
# with CR LF line ends.
listing=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
[ "$listing" = "MESSAGES.TXT README-Windows.txt talven-book.exe talven.exe " ] ||
  fail "the zip holds $listing"
unzip -q "$zip" -d "$scratch/unzipped"
for program in talven.exe talven-book.exe; do
  ! x86_64-w64-mingw32-objdump -h "$scratch/unzipped/$program" | grep -q '\.debug' ||
    fail "$program in the zip is not stripped"
done
readme="$scratch/unzipped/README-Windows.txt"
[ "$(grep -c $'\r$' "$readme")" = "$(wc -l <"$readme")" ] &&
  [ "$(tail -c1 "$readme" | od -An -tx1 | tr -d ' ')" = 0a ] ||
  fail "README-Windows.txt does not end every line with CR LF"
# A 32-bit installer under the 64-bit wine runs nothing and still exits 0.
x86_64-w64-mingw32-objdump -f "$setup" | grep -q 'file format pei-x86-64' ||
  fail "the installer is not a 64-bit program"

# The mirror on this machine: the weekly file of a synthetic dump.
site="$scratch/site"
mkdir -p "$scratch/dump" "$site/complete"
"$wine64" "$scratch/unzipped/talven-book.exe" import-uls --write-synthetic-dump \
  "Z:$scratch/dump" 200 >/dev/null
(cd "$scratch/dump" && zip -q -X "$site/complete/l_amat.zip" HD.dat EN.dat AM.dat)
source .ci/download-site.sh
start_download_site "$scratch" 600

programs='C:\Program Files\talven'
programs_dir="$drive/Program Files/talven"
root='C:\Ham Radio\calls'
root_dir="$drive/Ham Radio/calls"
default_dir="$drive/ProgramData/talven"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\talven'
# The daily task of the callbook, as the Task Scheduler keeps it.
task_file="$drive/windows/system32/tasks/talven-update-C-Ham Radio-calls"
tool() { "$wine64" "$programs\\talven-book.exe" "$@"; }
# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 5))); do "$@" && return 0; sleep 0.2; done
  return 1
}
# The first call of the US book that is a record of its own (not a
# cross-reference) and its own key (no space in field 0).
some_call() { awk -F, 'NF > 2 && $1 !~ / / { print $1; exit }' "$1"; }
# Looks the first call of the US book below the folder $1 up with the
# program $2, started in the folder $3 (as the build machine names it),
# and fails unless it prints the record under the heading of the station
# $4.
look_up() {
  local call out
  call=$(some_call "$1/CALLBK/CALLBKC.DAT")
  [ -n "$call" ] || fail "$1 holds no record"
  out=$(cd "$3" && "$wine64" "$2" - - - - "$call") || fail "$2 $call ended with $?"
  echo "$out"
  local heading=${out%%$'\n'*}
  [ "${heading%$'\r'}" = "Callbook lookup at $4" ] || fail "$2 printed the heading $heading"
  [[ "$out" == *"$call"* && "$out" != *"not found"* ]] ||
    fail "$2 did not look $call up from ${3#"$drive"}"
}

echo "=== the installer, silent"
"$wine64" "$setup" /S /CALL=k3abc "/ROOT=$root" "/SOURCE=$mirror" || true
for file in talven.exe talven-book.exe MESSAGES.TXT README-Windows.txt uninstall.exe; do
  [ -f "$programs_dir/$file" ] || fail "the installer left no $programs\\$file"
done
cmp -s "$programs_dir/talven.exe" "$scratch/unzipped/talven.exe" ||
  fail "the installer's talven.exe is not the zip's"
"$wine64" reg query "$uninstall_key" /v UninstallString | grep -qF "$programs\\uninstall.exe" ||
  fail "no entry in the list of programs names the uninstaller"
cmp -s "$default_dir/talven.CFG" "$root_dir/talven.CFG" ||
  fail "%ProgramData%\\talven\\talven.CFG is not a copy of the callbook's talven.CFG"
grep -qx "source = $mirror" "$root_dir/update.conf" || fail "update.conf does not name the mirror"
[ -f "$task_file" ] || fail "no daily task was registered"

echo "=== the first update, in the background"
last_update="$root_dir/cache/last-update"
wait_for 120 test -s "$last_update" || fail "the first update did not end within 120 s"
"$wineserver" -w
status=$(tool status "$root" || true)
echo "$status"
[[ "$status" == *"result           succeeded"* ]] || fail "the first update did not succeed"
[[ "$status" == *"run by           ${task_file##*/}, a task of the Task Scheduler"* ]] ||
  fail "status does not name the daily task"
grep -q '^GET /complete/l_amat.zip 200' "$scratch/requests" ||
  fail "the first update did not fetch the weekly file from the mirror"
# The computer's default, checked once the first update has ended: Windows
# switches a set's directory by two renames, and a check that fell between
# them would find the US book missing.
out=$(tool check --config 'C:\ProgramData\talven\talven.CFG') ||
  fail "check of the computer's default found problems: $out"
[[ "$out" == *'line 0, the own call ($O): "K3ABC"'* ]] || fail "the call did not reach the station file: $out"

echo "=== the daily task's command"
# What the task runs (setup/daily_task.h); wine's Task Scheduler keeps no
# action of a task to read it back from.
: >"$scratch/requests"
tool update "$root"
grep -q '^HEAD /complete/l_amat.zip' "$scratch/requests" || fail "the task's command asked the mirror nothing"
! grep -q '^GET' "$scratch/requests" || fail "the task's command fetched again what the first update had"
[[ "$(tool status "$root" || true)" == *"result           succeeded"* ]] ||
  fail "the task's command did not succeed"

echo "=== a lookup from a logger's folder"
mkdir -p "$drive/Program Files/Logger"
user_default="$drive/users/$(id -un)/AppData/Roaming/talven/talven.CFG"
[ ! -e "$user_default" ] || fail "the installer made the installing account's own default"
look_up "$root_dir" "$programs\\talven.exe" "$drive/Program Files/Logger" K3ABC

echo "=== the uninstaller"
"$wine64" "$programs\\uninstall.exe" /S || true
# It runs from a copy of itself, which deletes the one in Program Files.
wait_for 60 test ! -e "$programs_dir/uninstall.exe" || fail "the uninstaller did not end within 60 s"
"$wineserver" -w
[ ! -e "$programs_dir" ] || fail "the uninstaller left $(ls "$programs_dir")"
! "$wine64" reg query "$uninstall_key" >/dev/null 2>&1 || fail "the uninstaller left its entry"
[ ! -e "$task_file" ] || fail "the uninstaller left the daily task"
call=$(some_call "$root_dir/CALLBK/CALLBKC.DAT")
[ -n "$call" ] || fail "the uninstaller took the callbook"
[ -f "$default_dir/talven.CFG" ] || fail "the uninstaller took the computer's default"

echo "=== the installer over the kept callbook, then the uninstaller with /REMOVEDATA"
echo "my own notes" >"$root_dir/notes.txt"
"$wine64" "$setup" /S /CALL=W1AW "/ROOT=$root" || true
out=$(tool check --config 'C:\ProgramData\talven\talven.CFG') || fail "check after reinstalling: $out"
[[ "$out" == *'line 0, the own call ($O): "W1AW"'* ]] || fail "reinstalling did not take the new call"
[ "$(some_call "$root_dir/CALLBK/CALLBKC.DAT")" = "$call" ] || fail "reinstalling did not keep the books"
[ -f "$task_file" ] || fail "reinstalling registered no daily task"
"$wineserver" -w
"$wine64" "$programs\\uninstall.exe" /S /REMOVEDATA || true
wait_for 60 test ! -e "$programs_dir/uninstall.exe" || fail "the uninstaller did not end within 60 s"
"$wineserver" -w
[ "$(ls -A "$root_dir")" = notes.txt ] || fail "/REMOVEDATA left $(ls -A "$root_dir") in $root"
[ ! -e "$default_dir" ] || fail "/REMOVEDATA left %ProgramData%\\talven"
[ ! -e "$task_file" ] || fail "/REMOVEDATA left the daily task"
[ ! -e "$programs_dir" ] || fail "the uninstaller left $(ls "$programs_dir")"

echo "=== the zip, unpacked elsewhere"
mkdir -p "$drive/Tools" "$drive/Logger" "$drive/mirror"
unzip -q "$zip" -d "$drive/Tools/talven"
cp "$site/complete/l_amat.zip" "$drive/mirror/"
zipped() { "$wine64" 'C:\Tools\talven\talven-book.exe' "$@"; }
zipped init 'C:\CALLS' --call W1XYZ || true
[ -f "$user_default" ] || fail "init from the zip made no default for its user"
zipped import-uls 'C:\mirror\l_amat.zip' 'C:\CALLS' >/dev/null 2>&1 || true
look_up "$drive/CALLS" 'C:\Tools\talven\talven.exe' "$drive/Logger" W1XYZ

echo "70-windows-dist: the zip and the installer work as downloaded ($((SECONDS - started)) s)"
