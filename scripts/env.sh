# Shared by scripts/test, scripts/run and scripts/screenshot (sourced, not run).
# Builds the two trees and brings up what Windows programs need here: a Wine prefix, an X display,
# a CUPS "PDF" printer and a persistent wineserver. Everything started is remembered by process id
# in started_pids and stopped by stop_started, which the scripts that start anything run on every
# way out (stop_on_exit).

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build
mkdir -p "$build"
jobs=$(nproc 2>/dev/null || echo 4)

export WINEPREFIX=$build/wineprefix
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

started_pids=()

log() { printf '%s: %s\n' "$(basename "$0")" "$*" >&2; }

stop_started() {
  local pid
  # The prefix's Wine programs and services (wineboot's, the tests' and their children).
  [ -f "$WINEPREFIX/system.reg" ] && wineserver -k 2>/dev/null
  # Each job runs in a process group of its own (set -m): the group takes its children along.
  for pid in "${started_pids[@]}"; do kill -- "-$pid" 2>/dev/null || kill "$pid" 2>/dev/null; done
  for pid in "${started_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  started_pids=()
}

# Runs stop_started however the script ends: normally, on an error exit or on a signal. Jobs get
# process groups of their own, so that stopping one stops all it started.
stop_on_exit() {
  set -m
  trap stop_started EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  trap 'exit 129' HUP
}

# Runs a command as a job and waits for it: a signal is handled at once (the shell would wait
# for a command in the foreground to end first), and the job is stopped with the rest.
run_job() {
  "$@" &
  local pid=$!
  started_pids+=($pid)
  wait $pid
}

configure_and_build() {  # configure_and_build win|host [targets...]
  local kind=$1; shift
  local dir=$build/$kind
  local args=()
  [ "$kind" = win ] && args=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake")
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$dir" "${args[@]}" >"$build/configure-$kind.log" 2>&1 ||
      { cat "$build/configure-$kind.log" >&2; return 1; }
  fi
  local targets=()
  for t in "$@"; do targets+=(--target "$t"); done
  local rc=0
  cmake --build "$dir" -j "$jobs" "${targets[@]}" >"$build/build-$kind.log" 2>&1 || rc=$?
  grep -v -E '^\[ *[0-9]+%\]|^Consolidate compiler' "$build/build-$kind.log" >&2 || true
  return $rc
}

ensure_prefix() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    log "creating the Wine prefix"
    mkdir -p "$build"
    wineboot -i >"$build/wineboot.log" 2>&1
    # Wine's own fonts (Marlett for the caption buttons, Tahoma, MS Sans Serif) from fonts-wine.
    cp -f /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
    # No window manager under Xvfb: a Wine virtual desktop draws frames and captions as Windows does.
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1024 /f >/dev/null 2>&1
    wineserver -w
  fi
}

ensure_display() {
  if [ -n "${DISPLAY:-}" ]; then
    echo "$DISPLAY" >"$build/display"
    return
  fi
  local n=90
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$build/xvfb.log" 2>&1 &
  started_pids+=($!)
  export DISPLAY=":$n"
  local i
  for i in $(seq 100); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
  xdpyinfo >/dev/null 2>&1 || { log "Xvfb did not start"; return 1; }
  echo "$DISPLAY" >"$build/display"
}

# Printed pages land as PDF files in $build/printed (the test programs read BANCOS_PRINTED_DIR).
ensure_printer() {
  local out=$build/printed
  mkdir -p "$out"
  chmod 1777 "$out"
  printf 'Out %s\nAnonDirName %s\nLabel 0\n' "$out" "$out" >/etc/cups/cups-pdf-PDF.conf
  if ! lpstat -r 2>/dev/null | grep -q 'is running'; then
    cupsd -f >"$build/cupsd.log" 2>&1 &
    started_pids+=($!)
    local i
    for i in $(seq 100); do
      lpstat -r 2>/dev/null | grep -q 'is running' && break
      sleep 0.1
    done
  fi
  if ! lpstat -v PDF 2>/dev/null | grep -q 'cups-pdf:/PDF'; then
    lpadmin -p PDF -v cups-pdf:/PDF -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd -E 2>/dev/null
  fi
  lpadmin -d PDF
  cupsenable PDF 2>/dev/null || true
  export BANCOS_PRINTED_DIR="Z:$out"
}

start_wineserver() {
  wineserver -p -f >/dev/null 2>&1 &
  started_pids+=($!)
  wine cmd /c exit >/dev/null 2>&1 || true   # wakes the prefix once, so test programs start fast
}
