"""Ends a test server when the test program that started it goes.

The test program listens on a loopback port of its own and never accepts; the server connects
to it at start and waits on that connection. When the test program ends, in whatever way (its
own end, a crash, a kill by the test runner), its listening socket closes, the connection is
reset and the server leaves at once. A server whose starter is already gone cannot connect and
leaves as well.
"""
import os
import socket
import threading


def end_with_starter(port):
    connection = socket.create_connection(("127.0.0.1", port), timeout=10)
    connection.settimeout(None)

    def watch():
        try:
            while connection.recv(1):
                pass
        except OSError:
            pass
        os._exit(0)

    threading.Thread(target=watch, daemon=True).start()
