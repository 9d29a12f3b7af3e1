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

# A second prefix whose spooler sees a CUPS without any queue, for the no-printer paths. Wine
# keeps the printers it takes from CUPS in the prefix's registry and drops those CUPS no longer
# lists, so the run's own prefix cannot be shown an empty CUPS while other tests print.
no_printer_prefix=$build/wineprefix-noprinter
no_printer_cups=$build/cups-empty

started_pids=()
# Files outside the checkout that the run made and removes again.
made_files=()

log() { printf '%s: %s\n' "$(basename "$0")" "$*" >&2; }

stop_started() {
  local pid
  # The prefix's Wine programs and services (wineboot's, the tests' and their children).
  [ -f "$WINEPREFIX/system.reg" ] && wineserver -k 2>/dev/null
  [ -f "$no_printer_prefix/system.reg" ] && WINEPREFIX=$no_printer_prefix wineserver -k 2>/dev/null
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

# A prefix counts as made once its last step has written this file: one cut off half-way (a
# run stopped while making it) is made again instead of failing tests later.
prefix_done=.bancos-prefix-done

ensure_prefix() {
  if [ ! -f "$WINEPREFIX/$prefix_done" ]; then
    log "creating the Wine prefix"
    [ -d "$WINEPREFIX" ] && { wineserver -k 2>/dev/null; rm -rf "$WINEPREFIX"; }
    mkdir -p "$build"
    wineboot -i >"$build/wineboot.log" 2>&1
    # Wine's own fonts (Marlett for the caption buttons, Tahoma, MS Sans Serif) from fonts-wine.
    cp -f /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
    # No window manager under Xvfb: a Wine virtual desktop draws frames and captions as Windows does.
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1024 /f >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/$prefix_done"
  fi
}

# Starts an Xvfb on the first free display number and waits for it; the number goes to
# xvfb_display.
start_xvfb() {  # start_xvfb LOG
  local n=90
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$1" 2>&1 &
  started_pids+=($!)
  local i
  for i in $(seq 100); do
    DISPLAY=":$n" xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
  DISPLAY=":$n" xdpyinfo >/dev/null 2>&1 || { log "Xvfb did not start"; return 1; }
  xvfb_display=":$n"
}

ensure_display() {
  if [ -z "${DISPLAY:-}" ]; then
    start_xvfb "$build/xvfb.log" || return 1
    export DISPLAY=$xvfb_display
  fi
  echo "$DISPLAY" >"$build/display"
}

# A display of its own for the printer-less prefix (scripts/wine-run-no-printer reads it), so
# that its windows never meet those of the tests in the run's prefix.
ensure_no_printer_display() {
  start_xvfb "$build/xvfb-noprinter.log" || return 1
  echo "$xvfb_display" >"$build/display-noprinter"
}

# A cupsd of the run's own with configuration, spool, logs and socket in the folder given.
start_cupsd() {  # start_cupsd DIR
  local cups=$1
  mkdir -p "$cups"/{spool,cache,state,log,tmp}
  chmod 1777 "$cups/tmp"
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
  CUPS_SERVER=$cups/cups.sock lpstat -r 2>/dev/null | grep -q 'is running' && return
  rm -f "$cups/cups.sock"
  cupsd -f -c "$cups/cupsd.conf" -s "$cups/cups-files.conf" >"$cups/cupsd.log" 2>&1 &
  started_pids+=($!)
  local i
  for i in $(seq 100); do
    CUPS_SERVER=$cups/cups.sock lpstat -r 2>/dev/null | grep -q 'is running' && return
    sleep 0.1
  done
  log "cupsd in $cups did not start"
  return 1
}

# The run's own CUPS: configuration, spool, logs and socket in $build/cups, reached through
# CUPS_SERVER, so that several checkouts test at once and the machine's printers and default stay
# as they are. Printed pages land as PDF files in $build/printed (the test programs read
# BANCOS_PRINTED_DIR).
ensure_printer() {
  local out=$build/printed cups=$build/cups
  mkdir -p "$out" "$cups/pdf-spool"
  chmod 1777 "$out"
  start_cupsd "$cups" || return 1
  # cups-pdf reads /etc/cups/cups-pdf-<name>.conf, <name> taken from the device URI: one name
  # per checkout keeps each run's output in its own folder.
  local name
  name=bancos-$(printf '%s' "$root" | md5sum | cut -c1-12)
  printf 'Out %s\nAnonDirName %s\nSpool %s\nLabel 0\n' "$out" "$out" "$cups/pdf-spool" \
    >"/etc/cups/cups-pdf-$name.conf"
  made_files+=("/etc/cups/cups-pdf-$name.conf")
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

# The printer-less prefix; its CUPS, started with start_cupsd "$no_printer_cups", has no queue,
# and its programs run on the display of ensure_no_printer_display.
ensure_no_printer_prefix() {
  if [ ! -f "$no_printer_prefix/$prefix_done" ]; then
    log "creating the printer-less Wine prefix"
    [ -d "$no_printer_prefix" ] && { WINEPREFIX=$no_printer_prefix wineserver -k 2>/dev/null; rm -rf "$no_printer_prefix"; }
    WINEPREFIX=$no_printer_prefix CUPS_SERVER=$no_printer_cups/cups.sock wineboot -i \
      >"$build/wineboot-noprinter.log" 2>&1
    WINEPREFIX=$no_printer_prefix wineserver -w
    touch "$no_printer_prefix/$prefix_done"
  fi
}

start_wineserver() {
  wineserver -p -f >/dev/null 2>&1 &
  started_pids+=($!)
  wine cmd /c exit >/dev/null 2>&1 || true   # wakes the prefix once, so test programs start fast
}
