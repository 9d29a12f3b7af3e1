# The two Windows builds and what each one runs in (sourced by env.sh and wine-run).
#
#   x86  the product, i686: build/win, the 32-bit prefix build/wineprefix, its own CUPS
#        (build/cups), printed pages in build/printed, display named in build/display
#   x64  the x86-64 build for machines that cannot run 32-bit programs: build/win64,
#        build/wineprefix64, build/cups64, build/printed64, build/display64
#
# Nothing is shared between the two: each has its prefix, printer-less prefix, CUPS and X
# displays, so that one build's run cannot break the other's.
#
# Each build's window tests run on desktop lanes: lane 0 is the build's own prefix, display, CUPS
# and printed-pages folder above; lane N (1, 2, ...) has copies of its own (build/wineprefix-laneN,
# build/cups-laneN, build/printed-laneN, build/display-laneN, with the build's suffix), so that
# several window tests of one build run at once, each alone on its desktop.

windows_archs=(x86 x64)

# Sets the variables of one build: win_dir, WINEPREFIX, WINEARCH, wine_loader, the printer-less
# prefix and CUPS, the run's CUPS and printed-pages folder, and the files naming its displays.
set_arch() {  # set_arch x86|x64 (build must be set)
  arch=$1
  lane=0
  local sfx
  case $arch in
    x86) sfx= ; WINEARCH=win32; wine_loader=wine; unset WINESERVER WINELOADER ;;
    x64)
      sfx=64; WINEARCH=win64
      # Debian's wine64 keeps its loader and server beside the 32-bit ones.
      wine_loader=/usr/lib/wine/wine64
      [ -x "$wine_loader" ] || wine_loader=wine64
      export WINELOADER=$wine_loader
      [ -x /usr/lib/wine/wineserver64 ] && export WINESERVER=/usr/lib/wine/wineserver64
      ;;
    *) echo "unknown Windows build '$arch' (x86 or x64)" >&2; return 1 ;;
  esac
  export WINEARCH
  win_dir=$build/win$sfx
  export WINEPREFIX=$build/wineprefix$sfx
  no_printer_prefix=$build/wineprefix$sfx-noprinter
  cups_dir=$build/cups$sfx
  no_printer_cups=$build/cups$sfx-empty
  printed_dir=$build/printed$sfx
  display_file=$build/display$sfx
  no_printer_display_file=$build/display$sfx-noprinter
  toolchain=$root/cmake/mingw-$([ "$arch" = x86 ] && echo i686 || echo x86_64).cmake
  arch_suffix=$sfx
}

# Moves the current build's prefix, CUPS, printed-pages folder and display onto one desktop lane
# (after set_arch; lane 0 is the build's own). The printer-less prefix has no lanes.
set_lane() {  # set_lane N
  lane=$1
  [ "$lane" = 0 ] && return 0
  local base=$build/wineprefix$arch_suffix
  export WINEPREFIX=$base-lane$lane
  cups_dir=$build/cups$arch_suffix-lane$lane
  printed_dir=$build/printed$arch_suffix-lane$lane
  display_file=$build/display$arch_suffix-lane$lane
}
