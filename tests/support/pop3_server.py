#!/usr/bin/python3
"""A POP3 server for the tests, on 127.0.0.1 and two free ports: "plain" without TLS, "tls"
offering STLS with CERTS/tls.pem and its key.

Serves the messages MAILDROP/*.eml (in name order) to USER/PASS given on the command line, with
STAT, LIST, TOP, RETR, DELE, NOOP, RSET and QUIT. Messages marked deleted are removed from the
folder at QUIT. Every line a client sends is appended to OUT/received-KIND.txt (decrypted after
STLS). Three more ports misbehave on purpose, one way each: "endless" answers TOP with lines
that never end, "drip" sends its greeting a byte at a time and never ends it, "longline" greets
with a line of 5000 characters. Writes "kind port" lines to OUT/ports.txt once it listens; stopped by its process id, and
gone by itself when the test program that started it ends (--lifeline, see lifeline.py).
"""
import argparse
import os
import socketserver
import ssl
import threading
import time

from lifeline import end_with_starter


class Handler(socketserver.StreamRequestHandler):
    def send(self, line):
        self.wfile.write(line.encode("cp1252") + b"\r\n")

    def handle(self):
        a = self.server.args
        names = sorted(n for n in os.listdir(a.maildrop) if n.endswith(".eml"))
        mails = []
        for n in names:
            with open(os.path.join(a.maildrop, n), "rb") as f:
                mails.append(f.read())
        deleted = set()
        user = None
        logged = False
        self.send("+OK POP3 de pruebas")
        while True:
            raw = self.rfile.readline()
            if not raw:
                return
            with open(os.path.join(a.out, "received-%s.txt" % self.server.kind), "ab") as f:
                f.write(raw)
            parts = raw.decode("cp1252").rstrip("\r\n").split(" ")
            cmd, args = parts[0].upper(), parts[1:]
            live = [i for i in range(len(mails)) if i not in deleted]
            if cmd == "STLS" and self.server.tls and not isinstance(self.request, ssl.SSLSocket):
                self.send("+OK empieza TLS")
                self.request = self.server.tls.wrap_socket(self.request, server_side=True)
                self.rfile = self.request.makefile("rb")
                self.wfile = self.request.makefile("wb", 0)
                continue
            if cmd == "QUIT":
                for i in deleted:
                    os.remove(os.path.join(a.maildrop, names[i]))
                self.send("+OK adios")
                return
            if cmd == "USER":
                user = " ".join(args)
                self.send("+OK")
            elif cmd == "PASS":
                if user == a.user and " ".join(args) == a.password:
                    logged = True
                    self.send("+OK dentro")
                else:
                    self.send("-ERR [AUTH] clave incorrecta")
            elif not logged:
                self.send("-ERR primero USER y PASS")
            elif cmd == "STAT":
                self.send("+OK %d %d" % (len(live), sum(len(mails[i]) for i in live)))
            elif cmd in ("LIST", "TOP", "RETR", "DELE"):
                try:
                    i = int(args[0]) - 1
                except (IndexError, ValueError):
                    i = -1
                if i < 0 or i >= len(mails) or i in deleted:
                    self.send("-ERR no existe ese mensaje")
                elif cmd == "LIST":
                    self.send("+OK %d %d" % (i + 1, len(mails[i])))
                elif cmd == "DELE":
                    deleted.add(i)
                    self.send("+OK borrado")
                else:
                    text = mails[i].decode("cp1252")
                    if cmd == "TOP":
                        head, _, body = text.partition("\r\n\r\n")
                        lines = body.split("\r\n")[: int(args[1])]
                        text = head + "\r\n\r\n" + "\r\n".join(lines)
                    self.send("+OK")
                    for line in text.split("\r\n"):
                        self.send("." + line if line.startswith(".") else line)
                    self.send(".")
            elif cmd == "NOOP":
                self.send("+OK")
            elif cmd == "RSET":
                deleted.clear()
                self.send("+OK")
            else:
                self.send("-ERR orden desconocida")


class Misbehaving(socketserver.StreamRequestHandler):
    """Logs anybody in, then breaks the rules the way its port's kind says."""

    def send(self, line):
        self.wfile.write(line.encode("ascii") + b"\r\n")

    def handle(self):
        kind = self.server.kind
        if kind == "drip":
            while True:
                self.wfile.write(b"+")
                time.sleep(0.2)
        self.send("+OK " + "x" * 5000 if kind == "longline" else "+OK POP3 de pruebas")
        while True:
            raw = self.rfile.readline()
            if not raw:
                return
            with open(os.path.join(self.server.args.out, "received-%s.txt" % kind), "ab") as f:
                f.write(raw)
            cmd = raw.decode("ascii", "replace").strip().split(" ")[0].upper()
            if cmd == "QUIT":
                self.send("+OK adios")
                return
            if cmd == "TOP" and kind == "endless":
                self.send("+OK")
                n = 0
                while True:
                    n += 1
                    self.send("linea %d de un mensaje sin fin" % n)
                    time.sleep(0.001)
            self.send("+OK")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--out", required=True)
    p.add_argument("--maildrop", required=True)
    p.add_argument("--certs", required=True)
    p.add_argument("--user", required=True)
    p.add_argument("--password", required=True)
    p.add_argument("--lifeline", type=int, required=True)
    a = p.parse_args()
    end_with_starter(a.lifeline)
    tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    tls.load_cert_chain(os.path.join(a.certs, "tls.pem"), os.path.join(a.certs, "tls.key"))
    lines = []
    servers = []
    for kind, context in (("plain", None), ("tls", tls)):
        server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Handler)
        server.daemon_threads = True
        server.args = a
        server.kind = kind
        server.tls = context
        servers.append(server)
        lines.append("%s %d\n" % (kind, server.server_address[1]))
    for kind in ("endless", "drip", "longline"):
        server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Misbehaving)
        server.daemon_threads = True
        server.args = a
        server.kind = kind
        servers.append(server)
        lines.append("%s %d\n" % (kind, server.server_address[1]))
    ports = os.path.join(a.out, "ports.txt")
    with open(ports + ".part", "w") as f:
        f.writelines(lines)
    os.rename(ports + ".part", ports)
    for server in servers[1:]:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    servers[0].serve_forever()

if __name__ == "__main__":
    main()
