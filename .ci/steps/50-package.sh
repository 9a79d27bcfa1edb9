#!/usr/bin/env bash
# The Debian package: built from a Release build with cpack, its control
# data and contents checked, then unpacked into a temporary directory with
# dpkg-deb -x, where its talven-book makes an installation (init, then
# books from a few record files) and its talven looks calls up there.
set -euo pipefail
cd "$(dirname "$0")/../.."

dir=build-ci-package
rm -rf "$dir"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DTALVEN_TESTS=OFF -DTALVEN_WERROR=ON >/dev/null
cmake --build "$dir" -j 8
cmake --build "$dir" --target deb
deb=$(ls "$dir"/talven_*.deb)
echo "=== $deb"
dpkg-deb --info "$deb"
contents=$(dpkg-deb --contents "$deb")
echo "$contents"

fail() { echo "50-package: $*" >&2; exit 1; }

depends=$(dpkg-deb --field "$deb" Depends)
for library in libc6 libstdc++6 libzip4 libcurl4; do
  [[ "$depends" == *"$library"* ]] || fail "Depends lacks $library: $depends"
done
for file in usr/bin/talven usr/bin/talven-book usr/share/man/man1/talven.1 \
            usr/share/man/man1/talven-book.1 usr/share/talven/MESSAGES.TXT \
            usr/share/talven/talven-update.service usr/share/talven/talven-update.timer; do
  grep -q " \./$file\$" <<<"$contents" || fail "the package lacks /$file"
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -x "$deb" "$scratch/pkg"
bin="$scratch/pkg/usr/bin"
grep -qx "ExecStart=/usr/bin/talven-book update \${TALVEN_ROOT} \$TALVEN_UPDATE_OPTIONS" \
  "$scratch/pkg/usr/share/talven/talven-update.service" || fail "the service does not start /usr/bin/talven-book"

# An installation made with the package's talven-book: init (which takes
# the package's message file), books from a few record files, the WP text.
root="$scratch/calls"
printf 'K3ABC,PUBLIC,,JOHN,Q,,95032,27031,12 ELM ST,SPRINGFIELD,MA,01101,EXTRA\nKA3XYZ,K3ABC\n' >"$scratch/us.txt"
printf 'VE3AAA,ROY,,ANNE,,,,,1 BAY ST,TORONTO,ON,M5J 2N8,BASIC\n' >"$scratch/canada.txt"
printf 'K3ABC,On 40 m most mornings.\n' >"$scratch/wp.txt"
"$bin/talven-book" init "$root" --call W1XYZ --text-c "Package check"
cmp "$root/MESSAGES.TXT" "$scratch/pkg/usr/share/talven/MESSAGES.TXT" ||
  fail "init did not install the package's message file"
"$bin/talven-book" build "$root" --us "$scratch/us.txt" --uk /dev/null --italy /dev/null \
  --canada "$scratch/canada.txt"
"$bin/talven-book" wp "$root" --from "$scratch/wp.txt"
"$bin/talven-book" check --config "$root/talven.CFG"

# The program finds talven.CFG in the current directory.
for lookup in K3ABC:SPRINGFIELD KA3XYZ:SPRINGFIELD VE3AAA:TORONTO; do
  call=${lookup%%:*}
  out=$(cd "$root" && "$bin/talven" - - - - "$call") || fail "talven $call ended with $?"
  echo "$out"
  [[ "$out" == *"${lookup#*:}"* ]] || fail "talven $call did not print the record"
done
[[ $(cd "$root" && "$bin/talven" - - - - K3ABC) == *"On 40 m most mornings."* ]] ||
  fail "talven K3ABC printed no WP text"
"$bin/talven-book" update --help | grep -q '^Usage: talven-book update ROOT' ||
  fail "the package's talven-book has no update"
echo "50-package: the package builds, and its programs run"
