# Shared by scripts/test, scripts/run and scripts/screenshot (sourced, not run).
# Builds the trees (host, and the two Windows builds of scripts/arch.sh) and brings up what
# Windows programs need here, per Windows build: a Wine prefix, X displays, a private CUPS with a
# "PDF" printer and a persistent wineserver. Everything started is remembered by process id in
# started_pids and stopped by stop_started, which the scripts that start anything run on every
# way out (stop_on_exit); a reaper does the same when the script itself is killed outright.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build
mkdir -p "$build"
# BANCOS_JOBS caps the build and test jobs where several work trees share one machine.
jobs=${BANCOS_JOBS:-$(nproc 2>/dev/null || echo 4)}
# BANCOS_DESKTOPS sets how many desktop lanes each Windows build's window tests run on
# (scripts/arch.sh); by default one per five jobs, at least one and at most four.
desktop_lanes=${BANCOS_DESKTOPS:-$(( jobs / 5 ))}
[ "$desktop_lanes" -ge 1 ] 2>/dev/null || desktop_lanes=1
[ "$desktop_lanes" -le 4 ] || desktop_lanes=4
source "$root/scripts/arch.sh"

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

started_pids=()
# Files outside the checkout that the run made and removes again.
made_files=()
# The prefixes whose Wine programs and services are stopped at the end.
used_prefixes=()
# What the reaper undoes if this script dies without running stop_started (kill -9).
run_state=
reaper_pid=

log() { printf '%s: %s\n' "$(basename "$0")" "$*" >&2; }

remember_pid() {
  started_pids+=("$1")
  [ -n "$run_state" ] && echo "pid $1" >>"$run_state"
  return 0
}
remember_file() {
  made_files+=("$1")
  [ -n "$run_state" ] && echo "file $1" >>"$run_state"
  return 0
}
remember_prefix() {
  used_prefixes+=("$1")
  [ -n "$run_state" ] && echo "prefix $1" >>"$run_state"
  return 0
}

stop_started() {
  local pid p
  # The reaper first: it must not act on process ids this stop frees for reuse.
  if [ -n "$reaper_pid" ]; then
    kill "$reaper_pid" 2>/dev/null
    wait "$reaper_pid" 2>/dev/null
    reaper_pid=
  fi
  # The prefixes' Wine programs and services (wineboot's, the tests' and their children).
  for p in "${used_prefixes[@]}"; do
    [ -f "$p/system.reg" ] && WINEPREFIX=$p wineserver -k 2>/dev/null
  done
  # Each job runs in a process group of its own (set -m): the group takes its children along.
  for pid in "${started_pids[@]}"; do kill -- "-$pid" 2>/dev/null || kill "$pid" 2>/dev/null; done
  for pid in "${started_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  started_pids=()
  rm -f "${made_files[@]}"
  made_files=()
  used_prefixes=()
  [ -n "$run_state" ] && rm -f "$run_state"
  run_state=
}

# Watches this script from a session of its own: when the script is gone without having stopped
# what it started (killed with SIGKILL, or its terminal closed under it), the reaper stops the
# process groups, the prefixes' Wine programs and removes the files listed in the run's state.
start_reaper() {
  run_state=$build/.run-state-$$
  : >"$run_state"
  setsid bash -c '
    main=$1 state=$2
    tail --pid="$main" -f /dev/null 2>/dev/null
    [ -f "$state" ] || exit 0
    while read -r kind what; do
      case $kind in
        prefix) [ -f "$what/system.reg" ] && WINEPREFIX=$what wineserver -k 2>/dev/null ;;
        pid) kill -- "-$what" 2>/dev/null || kill "$what" 2>/dev/null ;;
        file) rm -f "$what" ;;
      esac
    done <"$state"
    rm -f "$state"' reaper "$$" "$run_state" </dev/null >/dev/null 2>&1 &
  reaper_pid=$!
}

# Runs stop_started however the script ends: normally, on an error exit or on a signal. Jobs get
# process groups of their own, so that stopping one stops all it started.
stop_on_exit() {
  set -m
  trap stop_started EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  trap 'exit 129' HUP
  start_reaper
}

# Runs a command as a job and waits for it: a signal is handled at once (the shell would wait
# for a command in the foreground to end first), and the job is stopped with the rest.
run_job() {
  "$@" &
  local pid=$!
  remember_pid $pid
  wait $pid
}

# The failed checks and cases of a build's last CTest run (GoogleTest's own lines), at most 40;
# with them, what the test programs' children said of a start or a wait that failed.
failed_checks() {  # failed_checks build-dir kind
  local last=$1/Testing/Temporary/LastTest.log
  [ -f "$last" ] || return 0
  grep -a -q -E '^\[  FAILED  \] |: Failure$' "$last" || return 0
  local lines
  lines=$(grep -a -E '^\[  FAILED  \] [^ ]+\.[^ ]+|: Failure$|^child process: |^(Expected|Value of|  Actual|Which is):? ' "$last" |
          grep -v ' tests, listed below' | awk '!seen[$0]++' | head -40)
  [ -n "$lines" ] || return 0
  log "failed checks of the $2 build:"
  printf '%s\n' "$lines" >&2
}

configure_and_build() {  # configure_and_build host|x86|x64 [targets...]
  local kind=$1; shift
  local dir=$build/host
  local args=()
  if [ "$kind" != host ]; then
    set_arch "$kind" || return 1
    dir=$win_dir
    args=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")
  fi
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

# Whether this machine runs the programs of a Windows build: the build's own Wine server is
# started once (no guessing from names or kernel settings). Prints the reason when it cannot.
can_run_arch() {  # can_run_arch x86|x64
  local server out
  case $1 in
    x86) server=/usr/lib/wine/wineserver32; [ -x /usr/lib/wine/wine ] || { echo "32-bit Wine is not installed"; return 1; } ;;
    x64) server=/usr/lib/wine/wineserver64; [ -x /usr/lib/wine/wine64 ] || { echo "64-bit Wine is not installed"; return 1; } ;;
  esac
  [ -x "$server" ] || { echo "$server is not installed"; return 1; }
  if ! out=$("$server" --version 2>&1 >/dev/null); then
    echo "${out:-$server did not start}" | head -1
    return 1
  fi
}

# A prefix counts as made once its last step has written this file: one cut off half-way (a
# run stopped while making it) is made again instead of failing tests later.
prefix_done=.bancos-prefix-done

# The current build's prefix (set_arch).
ensure_prefix() {
  remember_prefix "$WINEPREFIX"
  if [ ! -f "$WINEPREFIX/$prefix_done" ]; then
    log "creating the Wine prefix of the $arch build"
    [ -d "$WINEPREFIX" ] && { wineserver -k 2>/dev/null; rm -rf "$WINEPREFIX"; }
    mkdir -p "$build"
    "$wine_loader" wineboot -i >"$build/wineboot-$arch.log" 2>&1
    # Wine's own fonts (Marlett for the caption buttons, Tahoma, MS Sans Serif) from fonts-wine.
    cp -f /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
    # No window manager under Xvfb: a Wine virtual desktop draws frames and captions as Windows does.
    "$wine_loader" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    "$wine_loader" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1024 /f >/dev/null 2>&1
    wineserver -w
    [ -f "$WINEPREFIX/system.reg" ] || return 1
    touch "$WINEPREFIX/$prefix_done"
  fi
}

# Starts an Xvfb on a free display number and waits for it; the number goes to xvfb_display.
# Xvfb picks the number itself (-displayfd) and takes its lock file at once, so that runs started
# side by side never end up on one display.
start_xvfb() {  # start_xvfb LOG
  local number_file=$1.display
  rm -f "$number_file"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number_file" >"$1" 2>&1 &
  remember_pid $!
  local i n=
  for i in $(seq 200); do
    n=$(head -n1 "$number_file" 2>/dev/null)
    [ -n "$n" ] && DISPLAY=":$n" xdpyinfo >/dev/null 2>&1 && break
    n=
    sleep 0.1
  done
  [ -n "$n" ] || { log "Xvfb did not start"; return 1; }
  xvfb_display=":$n"
}

# The run's display: the one in DISPLAY, or an Xvfb of its own.
ensure_display() {
  if [ -z "${DISPLAY:-}" ]; then
    start_xvfb "$build/xvfb-$arch.log" || return 1
    export DISPLAY=$xvfb_display
  fi
  echo "$DISPLAY" >"$display_file"
}

# The tests' displays of the current build: always Xvfbs of their own, one for the prefix and
# one for the printer-less prefix (scripts/wine-run reads them), so that no window of one meets
# those of the other or of the other build.
start_test_displays() {
  start_xvfb "$build/xvfb-$arch.log" || return 1
  echo "$xvfb_display" >"$display_file"
  start_xvfb "$build/xvfb-$arch-noprinter.log" || return 1
  echo "$xvfb_display" >"$no_printer_display_file"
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
  remember_pid $!
  local i
  for i in $(seq 100); do
    CUPS_SERVER=$cups/cups.sock lpstat -r 2>/dev/null | grep -q 'is running' && return
    sleep 0.1
  done
  log "cupsd in $cups did not start"
  return 1
}

# The current build's own CUPS: configuration, spool, logs and socket in $cups_dir, reached
# through CUPS_SERVER, so that several checkouts and both builds test at once and the machine's
# printers and default stay as they are. Printed pages land as PDF files in $printed_dir (the
# test programs read BANCOS_PRINTED_DIR).
ensure_printer() {
  local out=$printed_dir cups=$cups_dir
  mkdir -p "$out" "$cups/pdf-spool"
  chmod 1777 "$out"
  start_cupsd "$cups" || return 1
  export CUPS_SERVER=$cups/cups.sock
  # cups-pdf reads /etc/cups/cups-pdf-<name>.conf, <name> taken from the device URI: one name
  # per checkout and build keeps each run's output in its own folder.
  local name
  name=bancos-$(printf '%s %s %s' "$root" "$arch" "$lane" | md5sum | cut -c1-12)
  printf 'Out %s\nAnonDirName %s\nSpool %s\nLabel 0\n' "$out" "$out" "$cups/pdf-spool" \
    >"/etc/cups/cups-pdf-$name.conf"
  remember_file "/etc/cups/cups-pdf-$name.conf"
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

# The current build's printer-less prefix; its CUPS, started with start_cupsd "$no_printer_cups",
# has no queue, and its programs run on the display of start_test_displays.
ensure_no_printer_prefix() {
  remember_prefix "$no_printer_prefix"
  if [ ! -f "$no_printer_prefix/$prefix_done" ]; then
    log "creating the printer-less Wine prefix of the $arch build"
    [ -d "$no_printer_prefix" ] && { WINEPREFIX=$no_printer_prefix wineserver -k 2>/dev/null; rm -rf "$no_printer_prefix"; }
    WINEPREFIX=$no_printer_prefix CUPS_SERVER=$no_printer_cups/cups.sock "$wine_loader" wineboot -i \
      >"$build/wineboot-$arch-noprinter.log" 2>&1
    WINEPREFIX=$no_printer_prefix wineserver -w
    [ -f "$no_printer_prefix/system.reg" ] || return 1
    touch "$no_printer_prefix/$prefix_done"
  fi
}

# A persistent wineserver for the current build's prefix, so that each test program starts fast,
# and the prefix's services and desktop, started here with their output going nowhere: started by
# a test program, they would hold its output pipe open and CTest would wait on it until they end.
start_wineserver() {
  start_lane_wineserver || return 1
  DISPLAY=$(cat "$no_printer_display_file") WINEPREFIX=$no_printer_prefix CUPS_SERVER=$no_printer_cups/cups.sock \
    "$wine_loader" cmd /c exit >/dev/null 2>&1 || true
  CUPS_SERVER=$no_printer_cups/cups.sock keep_desktop "$no_printer_prefix" "$no_printer_display_file"
}

# The wineserver, services and desktop of the current prefix alone (its lane's, see set_lane).
start_lane_wineserver() {
  wineserver -p -f >/dev/null 2>&1 &
  remember_pid $!
  # Each prefix is woken on its own display: the desktop belongs to the display it was made on.
  DISPLAY=$(cat "$display_file") "$wine_loader" cmd /c exit >/dev/null 2>&1 || true
  keep_desktop "$WINEPREFIX" "$display_file"
}

# The prefix of the current lane (set_lane N, N > 0): made afresh at each run from the build's
# prefix, so that every lane starts alike. Wine's system folders are hard links (Wine only reads
# them; they are most of a prefix's size); the registry and the users' folders are copies.
make_lane_prefix() {
  local base=$build/wineprefix$arch_suffix
  local shared=(drive_c/windows/system32 drive_c/windows/syswow64 drive_c/windows/winsxs)
  remember_prefix "$WINEPREFIX"
  [ -f "$WINEPREFIX/system.reg" ] && wineserver -k 2>/dev/null
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  local excludes=() d
  for d in "${shared[@]}"; do excludes+=("--exclude=./$d"); done
  excludes+=("--exclude=./drive_c/users/*/Temp/*")  # what the build's own programs leave behind
  tar -C "$base" "${excludes[@]}" -cf - . | tar -C "$WINEPREFIX" -xf - || return 1
  for d in "${shared[@]}"; do
    [ -d "$base/$d" ] && { cp -al "$base/$d" "$WINEPREFIX/$d" || return 1; }
  done
  [ -f "$WINEPREFIX/$prefix_done" ]
}

# The resource file that hands CTest the current build's desktop lanes, one test each.
write_lane_spec() {  # write_lane_spec FILE
  local n ids=()
  for n in $(seq 0 $((desktop_lanes - 1))); do ids+=("{\"id\": \"$n\", \"slots\": 1}"); done
  local IFS=,
  printf '{"version": {"major": 1, "minor": 0}, "local": [{"desktop": [%s]}]}\n' "${ids[*]}" >"$1"
}

keep_desktop() {  # keep_desktop PREFIX DISPLAY-FILE
  local ready=$build/desktop-ready-$arch-$$-$RANDOM
  rm -f "$ready"
  WINEPREFIX=$1 DISPLAY=$(cat "$2") \
    "$wine_loader" "$win_dir/bin/desktop_keeper.exe" "Z:${ready//\//\\}" </dev/null >/dev/null 2>&1 &
  remember_pid $!
  local i
  for i in $(seq 300); do
    [ -f "$ready" ] && { rm -f "$ready"; return 0; }
    sleep 0.1
  done
  log "the desktop of $1 did not start"
  return 1
}
