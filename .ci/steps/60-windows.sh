#!/usr/bin/env bash
# The Windows build: talven.exe cross-built with MinGW-w64 and warnings as
# errors, checked to import nothing but the system's DLLs, and the test
# suite run under wine (the toolchain file makes wine the cross-compiling
# emulator, so CTest starts every test through it).  Prints how long the
# step took.
set -euo pipefail
cd "$(dirname "$0")/../.."
started=$SECONDS

# The wine prefix is made (or brought up to date) once, before the build
# lists the tests through wine and the tests start many programs at once.
export WINEDEBUG=-all
wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
"$wine64" wineboot --init >/dev/null 2>&1 || true

dir=build-ci-windows
rm -rf "$dir"
cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DTALVEN_WERROR=ON >/dev/null
cmake --build "$dir" -j "${TALVEN_CI_JOBS:-$(nproc)}"

# Only the system's DLLs: a program that needs the compiler's runtime
# (libstdc++, libgcc, libwinpthread) does not run on a bare Windows.
for program in "$dir"/*.exe "$dir"/tools/talven-book.exe; do
  imports=$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^\s*DLL Name: //p')
  echo "$program imports: $(echo $imports)"
  for dll in $imports; do
    case "${dll,,}" in
      kernel32.dll|msvcrt.dll|ntdll.dll|advapi32.dll|user32.dll|ws2_32.dll|shell32.dll|winhttp.dll|ole32.dll|oleaut32.dll) ;;
      *) echo "60-windows: $program imports $dll, which Windows does not have" >&2; exit 1 ;;
    esac
  done
done

ctest --test-dir "$dir" --output-on-failure -j 8 --timeout 300
# The tests of what Windows has not (fork, signals, /bin/sh, modes, systemd)
# skip here: .ci/allowed-skips names them.
python3 .ci/check-skips windows "$dir"
echo "60-windows: $((SECONDS - started)) s"
