#!/usr/bin/env python3
"""The far end of a serial line for the serial-port tests: a pseudo-terminal whose slave side a
Wine COM port is mapped to. Writes the slave's path to <folder>/pty.txt, then, until --seconds
have passed, answers every byte it reads with the same byte, keeps what it received in
<folder>/received.bin and the slave's line settings in <folder>/settings.txt
("<baud> <data bits> <parity N/E/O> <stop bits>")."""

import os
import pty
import select
import sys
import termios
import time
import tty

SPEEDS = {getattr(termios, name): int(name[1:]) for name in dir(termios)
          if name.startswith("B") and name[1:].isdigit()}
SIZES = {termios.CS5: 5, termios.CS6: 6, termios.CS7: 7, termios.CS8: 8}


def put(folder, name, data):
    tmp = os.path.join(folder, name + ".tmp")
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, os.path.join(folder, name))


def settings(fd):
    iflag, oflag, cflag, lflag, ispeed, ospeed, cc = termios.tcgetattr(fd)
    parity = "N" if not cflag & termios.PARENB else ("O" if cflag & termios.PARODD else "E")
    stop = 2 if cflag & termios.CSTOPB else 1
    return "%d %d %s %d" % (SPEEDS.get(ospeed, 0), SIZES[cflag & termios.CSIZE], parity, stop)


def main():
    folder = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60
    master, slave = pty.openpty()
    tty.setraw(slave)
    received = b""
    put(folder, "settings.txt", settings(slave).encode())
    put(folder, "pty.txt", os.ttyname(slave).encode())
    end = time.time() + seconds
    while time.time() < end:
        ready, _, _ = select.select([master], [], [], 0.05)
        put(folder, "settings.txt", settings(slave).encode())
        if not ready:
            continue
        try:
            data = os.read(master, 4096)
        except OSError:
            continue
        received += data
        put(folder, "received.bin", received)
        os.write(master, data)


if __name__ == "__main__":
    main()
