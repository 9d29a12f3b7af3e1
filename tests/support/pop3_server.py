#!/usr/bin/python3
"""A POP3 server for the tests, on 127.0.0.1 and a free port.

Serves the messages MAILDROP/*.eml (in name order) to USER/PASS given on the command line, with
STAT, LIST, TOP, RETR, DELE, NOOP, RSET and QUIT. Messages marked deleted are removed from the
folder at QUIT. Writes the port to OUT/port.txt once it listens; stopped by its process id.
"""
import argparse
import os
import socketserver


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
            parts = raw.decode("cp1252").rstrip("\r\n").split(" ")
            cmd, args = parts[0].upper(), parts[1:]
            live = [i for i in range(len(mails)) if i not in deleted]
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


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--out", required=True)
    p.add_argument("--maildrop", required=True)
    p.add_argument("--user", required=True)
    p.add_argument("--password", required=True)
    a = p.parse_args()
    server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Handler)
    server.args = a
    port = os.path.join(a.out, "port.txt")
    with open(port + ".part", "w") as f:
        f.write("%d\n" % server.server_address[1])
    os.rename(port + ".part", port)
    server.serve_forever()


if __name__ == "__main__":
    main()
