# Shared by scripts/test, scripts/run and scripts/screenshot (sourced, not run).
# Builds the two trees and brings up what Windows programs need here: a Wine prefix, an X display,
# a private CUPS with a "PDF" printer and a persistent wineserver. Everything started is
# remembered by process id in started_pids and stopped by stop_started, which the scripts that
# start anything run on every way out (stop_on_exit).

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build
mkdir -p "$build"
jobs=$(nproc 2>/dev/null || echo 4)

export WINEPREFIX=$build/wineprefix
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# Every CUPS client started from here (lpadmin, Wine's spooler) talks to the run's own cupsd.
export CUPS_SERVER=$build/cups/cups.sock

started_pids=()
# Files outside the checkout that the run made and removes again.
made_files=()

log() { printf '%s: %s\n' "$(basename "$0")" "$*" >&2; }

stop_started() {
  local pid
  # The prefix's Wine programs and services (wineboot's, the tests' and their children).
  [ -f "$WINEPREFIX/system.reg" ] && wineserver -k 2>/dev/null
  # Each job runs in a process group of its own (set -m): the group takes its children along.
  for pid in "${started_pids[@]}"; do kill -- "-$pid" 2>/dev/null || kill "$pid" 2>/dev/null; done
  for pid in "${started_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  started_pids=()
  rm -f "${made_files[@]}"
  made_files=()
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

# The run's own CUPS: configuration, spool, logs and socket in $build/cups, reached through
# CUPS_SERVER, so that several checkouts test at once and the machine's printers and default stay
# as they are. Printed pages land as PDF files in $build/printed (the test programs read
# BANCOS_PRINTED_DIR).
ensure_printer() {
  local out=$build/printed cups=$build/cups
  mkdir -p "$out" "$cups"/{spool,cache,state,log,tmp,pdf-spool}
  chmod 1777 "$out" "$cups/tmp"
  cat >"$cups/cupsd.conf" <<CONF
Listen $cups/cups.sock
Browsing No
DefaultShared No
WebInterface No
LogLevel warn
<Location />
  Order allow,deny
  Allow all
</Location>
CONF
  cat >"$cups/cups-files.conf" <<CONF
ServerRoot $cups
RequestRoot $cups/spool
CacheDir $cups/cache
StateDir $cups/state
TempDir $cups/tmp
ErrorLog $cups/log/error_log
AccessLog $cups/log/access_log
PageLog $cups/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
FileDevice Yes
CONF
  # cups-pdf reads /etc/cups/cups-pdf-<name>.conf, <name> taken from the device URI: one name
  # per checkout keeps each run's output in its own folder.
  local name
  name=bancos-$(printf '%s' "$root" | md5sum | cut -c1-12)
  printf 'Out %s\nAnonDirName %s\nSpool %s\nLabel 0\n' "$out" "$out" "$cups/pdf-spool" \
    >"/etc/cups/cups-pdf-$name.conf"
  made_files+=("/etc/cups/cups-pdf-$name.conf")
  if ! lpstat -r 2>/dev/null | grep -q 'is running'; then
    rm -f "$CUPS_SERVER"
    cupsd -f -c "$cups/cupsd.conf" -s "$cups/cups-files.conf" >"$build/cupsd.log" 2>&1 &
    started_pids+=($!)
    local i
    for i in $(seq 100); do
      lpstat -r 2>/dev/null | grep -q 'is running' && break
      sleep 0.1
    done
    lpstat -r 2>/dev/null | grep -q 'is running' || { log "cupsd did not start"; return 1; }
  fi
  if ! lpstat -v PDF 2>/dev/null | grep -q "cups-pdf:/$name"; then
    lpadmin -p PDF -v "cups-pdf:/$name" -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd -E 2>/dev/null
  fi
  # A second printer, so that a choice other than the default can be seen; it prints nowhere.
  if ! lpstat -v Otra 2>/dev/null | grep -q 'file:///dev/null'; then
    lpadmin -p Otra -v file:///dev/null -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd -E 2>/dev/null
  fi
  lpadmin -d PDF
  cupsenable PDF Otra 2>/dev/null || true
  export BANCOS_PRINTED_DIR="Z:$out"
  # One line a finished job, with its name and copies (the tests read it from Wine).
  export BANCOS_CUPS_PAGE_LOG="Z:$cups/log/page_log"
}

start_wineserver() {
  wineserver -p -f >/dev/null 2>&1 &
  started_pids+=($!)
  wine cmd /c exit >/dev/null 2>&1 || true   # wakes the prefix once, so test programs start fast
}
