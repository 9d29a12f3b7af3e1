#!/usr/bin/python3
"""A loopback SMTP server for the mail tests, on Debian's aiosmtpd.

Listens on 127.0.0.1 on free ports, one per kind of server:
  plain      no TLS; AUTH LOGIN and PLAIN allowed without TLS
  tls        offers STARTTLS; AUTH only after it
  plainonly  no TLS; AUTH PLAIN only
  tls-unknown-ca, tls-self-signed, tls-wrong-name, tls-expired
             as tls, each with the certificate of that name, which a client must refuse
and servers that misbehave on purpose, one way each:
  data250    answers 250 to DATA instead of 354 (and 250 to anything else)
  endless    answers EHLO with continuation lines that never end
  drip       sends its greeting one byte at a time, slowly, never ending the line
  tls454     offers STARTTLS and AUTH, then answers 454 to STARTTLS
  envelope354  answers 354 to MAIL FROM and RCPT TO (a continuation where 2xx must come)
and writes "kind port" lines to OUT/ports.txt once all listen. CERTS/KIND.pem and .key are the
certificate to present and its key for each TLS kind.

Everything a client sends, before and after STARTTLS, is appended to OUT/received-KIND.txt.

Every accepted message goes to OUT/NNNN/ (the folder appears complete):
  envelope.txt  "FROM addr", one "RCPT addr" a recipient, "AUTH user" or "AUTH -", "TLS 1|0"
  message.eml   the message as received
  headers.txt   "Name: value" of the top-level headers, encoded words decoded (code page 1252)
  part-K.info   of each leaf part: Content-Type, Content-ID, Disposition, Filename (of the
                disposition, else the type's name) and Name (the type's name) lines
  part-K.data   its body, transfer encoding undone
The server ends when the test program that started it goes (--lifeline, see lifeline.py).
Recipients beginning "tempfail" or "refused" get 450 or 550 at RCPT; a message to one beginning "datafail" gets 451
after DATA.
"""
import argparse
import asyncio
import email
import email.header
import email.policy
import email.utils
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult

from lifeline import end_with_starter

TLS_KINDS = ["tls", "tls-unknown-ca", "tls-self-signed", "tls-wrong-name", "tls-expired"]


def decoded(value):
    parts = []
    for text, charset in email.header.decode_header(str(value)):
        if isinstance(text, bytes):
            text = text.decode(charset or "ascii", errors="replace")
        parts.append(text)
    return "".join(parts)


def write_message(out, counter, envelope, session):
    final = os.path.join(out, "%04d" % counter)
    work = final + ".part"
    os.makedirs(work)
    with open(os.path.join(work, "envelope.txt"), "w", encoding="cp1252", newline="\n") as f:
        f.write("FROM %s\n" % envelope.mail_from)
        for rcpt in envelope.rcpt_tos:
            f.write("RCPT %s\n" % rcpt)
        data = session.auth_data if session.authenticated else None
        login = getattr(data, "login", None)
        f.write("AUTH %s\n" % (login.decode("cp1252") if login else "-"))
        f.write("TLS %d\n" % (1 if session.ssl else 0))
    raw = envelope.original_content
    with open(os.path.join(work, "message.eml"), "wb") as f:
        f.write(raw)
    message = email.message_from_bytes(raw, policy=email.policy.compat32)
    with open(os.path.join(work, "headers.txt"), "w", encoding="cp1252", errors="replace",
              newline="\n") as f:
        for name, value in message.items():
            f.write("%s: %s\n" % (name, decoded(value).replace("\r", "").replace("\n", "")))
    k = 0
    for part in message.walk():
        if part.is_multipart():
            continue
        k += 1
        with open(os.path.join(work, "part-%d.info" % k), "w", encoding="cp1252",
                  errors="replace", newline="\n") as f:
            f.write("Content-Type: %s\n" % part.get_content_type())
            f.write("Charset: %s\n" % (part.get_content_charset() or ""))
            f.write("Content-ID: %s\n" % (part.get("Content-ID") or ""))
            f.write("Disposition: %s\n" % (part.get_content_disposition() or ""))
            f.write("Filename: %s\n" % (decoded(part.get_filename() or "")))
            name = email.utils.collapse_rfc2231_value(part.get_param("name") or "")
            f.write("Name: %s\n" % decoded(name))
        with open(os.path.join(work, "part-%d.data" % k), "wb") as f:
            f.write(part.get_payload(decode=True) or b"")
    os.rename(work, final)


class Handler:
    def __init__(self, out):
        self.out = out
        self.counter = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.startswith("tempfail"):
            return "450 4.2.1 Mailbox busy, try later"
        if address.startswith("refused"):
            return "550 5.1.1 No such mailbox"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if any(r.startswith("datafail") for r in envelope.rcpt_tos):
            return "451 4.3.0 Queue full, try later"
        self.counter += 1
        write_message(self.out, self.counter, envelope, session)
        return "250 Message accepted"


class RecordingSMTP(SMTP):
    """Keeps what the client sent; after STARTTLS the secured layer hands it over decrypted."""

    def __init__(self, *args, transcript, **kwargs):
        super().__init__(*args, **kwargs)
        self.transcript = transcript

    def data_received(self, data):
        with open(self.transcript, "ab") as f:
            f.write(data)
        super().data_received(data)


class Misbehaving(asyncio.Protocol):
    """One of the servers that break the rules on purpose; keeps what the client sent."""

    def __init__(self, kind, transcript):
        self.kind = kind
        self.transcript = transcript
        self.buffer = b""
        self.tasks = []

    def connection_made(self, transport):
        self.transport = transport
        if self.kind == "drip":
            self.tasks.append(asyncio.ensure_future(self.drip()))
        else:
            self.send("220 misbehaving ESMTP")

    def connection_lost(self, exc):
        for task in self.tasks:
            task.cancel()

    def send(self, line):
        self.transport.write(line.encode("ascii") + b"\r\n")

    async def drip(self):
        while True:
            self.transport.write(b"2")
            await asyncio.sleep(0.2)

    async def endless(self):
        n = 0
        while True:
            n += 1
            self.send("250-line %d of a reply that goes on" % n)
            await asyncio.sleep(0.001)

    def data_received(self, data):
        with open(self.transcript, "ab") as f:
            f.write(data)
        self.buffer += data
        while b"\n" in self.buffer:
            line, self.buffer = self.buffer.split(b"\n", 1)
            self.command(line.decode("ascii", "replace").strip())

    def command(self, line):
        verb = line.split(" ")[0].upper()
        if verb == "QUIT":
            self.send("221 bye")
            self.transport.close()
        elif self.kind == "endless" and verb == "EHLO":
            self.tasks.append(asyncio.ensure_future(self.endless()))
        elif self.kind == "tls454" and verb == "EHLO":
            self.send("250-misbehaving")
            self.send("250-STARTTLS")
            self.send("250 AUTH LOGIN PLAIN")
        elif self.kind == "tls454" and verb == "STARTTLS":
            self.send("454 4.7.0 TLS not available due to temporary reason")
        elif self.kind == "tls454" and verb in ("AUTH", "MAIL", "RCPT", "DATA"):
            self.send("530 5.7.0 Must issue a STARTTLS command first")
        elif self.kind == "envelope354" and verb in ("MAIL", "RCPT"):
            self.send("354 go ahead")
        else:
            self.send("250 OK")


MISBEHAVING_KINDS = ["data250", "endless", "drip", "tls454", "envelope354"]


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--out", required=True)
    p.add_argument("--certs", required=True)
    p.add_argument("--user", required=True)
    p.add_argument("--password", required=True)
    p.add_argument("--lifeline", type=int, required=True)
    a = p.parse_args()
    end_with_starter(a.lifeline)

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = auth_data.login.decode() == a.user and auth_data.password.decode() == a.password
        return AuthResult(success=ok, handled=False, auth_data=auth_data)

    def tls_context(kind):
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        base = os.path.join(a.certs, kind)
        context.load_cert_chain(base + ".pem", base + ".key")
        return context

    handler = Handler(a.out)
    kinds = {
        "plain": dict(auth_require_tls=False),
        "plainonly": dict(auth_require_tls=False, auth_exclude_mechanism=["LOGIN"]),
    }
    for kind in TLS_KINDS:
        kinds[kind] = dict(tls_context=tls_context(kind), auth_require_tls=True)
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    lines = []
    for kind, options in kinds.items():
        transcript = os.path.join(a.out, "received-%s.txt" % kind)
        factory = lambda options=options, transcript=transcript: RecordingSMTP(
            handler, authenticator=authenticator, hostname="loopback", transcript=transcript,
            **options)
        server = loop.run_until_complete(loop.create_server(factory, "127.0.0.1", 0))
        lines.append("%s %d\n" % (kind, server.sockets[0].getsockname()[1]))
    for kind in MISBEHAVING_KINDS:
        transcript = os.path.join(a.out, "received-%s.txt" % kind)
        factory = lambda kind=kind, transcript=transcript: Misbehaving(kind, transcript)
        server = loop.run_until_complete(loop.create_server(factory, "127.0.0.1", 0))
        lines.append("%s %d\n" % (kind, server.sockets[0].getsockname()[1]))
    ports = os.path.join(a.out, "ports.txt")
    with open(ports + ".part", "w") as f:
        f.writelines(lines)
    os.rename(ports + ".part", ports)
    loop.run_forever()


if __name__ == "__main__":
    sys.exit(main())
