#!/usr/bin/python3
"""FTP server for the tests: pyftpdlib on 127.0.0.1.

Prints "PORT <n>" on stdout once it listens, then serves until terminated.
Arguments: ROOT USER:PASSWORD READER:PASSWORD [BYTES_PER_SECOND [STYLE]] [OPTIONS]
USER may do everything, READER may only list and download; files named "gesperrt..." cannot be
deleted. BYTES_PER_SECOND > 0 throttles every data transfer (for tests that must catch a
transfer while it runs). STYLE of the LIST lines: "unix" (default), "punkte" (Unix lines with
"." and ".." first, as many servers send), "dos" (MS-DOS/IIS lines,
"01-15-21  03:04PM  <DIR>  name"); only "unix" offers MLST/MLSD, so that clients list the
others with LIST.
Options for FTP over TLS (python3-openssl):
  --tls=explicit|implicit  --cert=FILE  --key=FILE
  --tls12          TLS 1.2 at most (else 1.3 when both sides can)
  --reuse          refuse data connections that do not resume the control connection's session
  --log=FILE       append every command the server receives (the password as "PASS ****")
  --ohne-mlst      no MLST/MLSD in any style (a server that lists by LIST only)
  --kappen=N       a data connection with more than N bytes to send sends N and ends without
                   close_notify, and the server still answers 226 (a connection cut on the way)
  --ciphers=LIST   the TLS 1.2 cipher suites the server accepts (OpenSSL names)
Options for broken lines (plain FTP at full speed):
  --abbruch-nach=N the first upload whose data reaches N bytes has its data connection closed
                   and its control connection dropped (once per server)
  --nur-daten      with --abbruch-nach: only the data connection is closed (the reply is 426)
  --steuerung-kappen=K  the K-th STOR drops the control connection before its transfer (once)
  --ohne-rest      no REST command, so FEAT offers no "REST STREAM"
  --einmal-anmelden  USER logs in once; every later login is refused (a changed password)
  --zaehler=FILE   append the bytes moved by every upload's or download's data connection,
                   one a line
  --senden-abbruch-nach=N  the first download that has sent N bytes has its control connection
                   dropped (once per server)
  --cwd-gesperrt-nach-abbruch  with --senden-abbruch-nach: the first CWD after the line was
                   dropped gets "450" (a folder briefly locked)
  --verschlucken    a SIZE that comes while a data connection is still open gets no reply (a
                   server that drops commands sent during a transfer)
  --max-pro-adresse=N  at most N connections from one address; more get "421 Too many
                   connections" at once
  --faltend        names are found ignoring letter case and keep the case they were made with,
                   as on IIS or a Windows, macOS or FAT disk: a STOR of "index.html" where
                   "Index.html" is writes into "Index.html"
  --stor-ablehnen=N  the N-th STOR (counted over all connections) is refused with "552" (a full
                   disk)
  --rnto-ablehnen=NAME  every RNTO of a ".part" file to a name ending in NAME is refused with
                   "553" (the new file can't take the name; the old one can go aside and back)
  --rnto-pause=MS  every RNTO waits MS milliseconds before it is carried out (the whole server
                   waits: renames become slow enough to be watched)
"""
import os
import socket
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.servers import FTPServer

positional = [a for a in sys.argv[1:] if not a.startswith("--")]
options = dict((a[2:].split("=", 1) + [""])[:2] for a in sys.argv[1:] if a.startswith("--"))
root, user, reader = positional[0], positional[1], positional[2]
limit = int(positional[3]) if len(positional) > 3 else 0
style = positional[4] if len(positional) > 4 else "unix"
tls = options.get("tls", "")

authorizer = DummyAuthorizer()
name, password = user.split(":", 1)
authorizer.add_user(name, password, root, perm="elradfmwMT")
name, password = reader.split(":", 1)
authorizer.add_user(name, password, root, perm="elr")

if tls:
    from OpenSSL import SSL
    from OpenSSL._util import lib as ssllib
    from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler
    Basis = TLS_FTPHandler
else:
    Basis = FTPHandler


def dos_lines(basedir, listing):
    for name in listing:
        path = os.path.join(basedir, name)
        when = time.strftime("%m-%d-%y  %I:%M%p", time.localtime(os.stat(path).st_mtime))
        what = "<DIR>         " if os.path.isdir(path) else "%14d" % os.stat(path).st_size
        yield ("%s       %s %s\r\n" % (when, what, name)).encode("utf8")


class Fs(AbstractedFS):
    def ftp2fs(self, ftppath):
        pfad = AbstractedFS.ftp2fs(self, ftppath)
        if "faltend" not in options:
            return pfad
        # Each part of the path takes the spelling of an entry that exists in another case.
        wurzel = os.path.normpath(self.root)
        if not pfad.startswith(wurzel):
            return pfad
        aktuell = wurzel
        for teil in [t for t in pfad[len(wurzel):].split(os.sep) if t]:
            kandidat = os.path.join(aktuell, teil)
            if not os.path.lexists(kandidat) and os.path.isdir(aktuell):
                for name in os.listdir(aktuell):
                    if name.casefold() == teil.casefold():
                        kandidat = os.path.join(aktuell, name)
                        break
            aktuell = kandidat
        return aktuell

    def format_list(self, basedir, listing, ignore_err=True):
        if style == "dos":
            return dos_lines(basedir, listing)
        if style == "punkte":
            listing = [".", ".."] + list(listing)
        return AbstractedFS.format_list(self, basedir, listing, ignore_err)

    def format_mlsx(self, *args, **kwargs):
        # MLSD times are UTC (RFC 3659), whatever time LIST shows.
        lokal = self.cmd_channel.use_gmt_times
        self.cmd_channel.use_gmt_times = True
        try:
            yield from AbstractedFS.format_mlsx(self, *args, **kwargs)
        finally:
            self.cmd_channel.use_gmt_times = lokal


class Handler(Basis):
    abstracted_fs = Fs

    def ftp_DELE(self, path):
        # Files whose name starts with "gesperrt" cannot be deleted: tests of a refused deletion
        # (file modes do not stop the root user the tests may run as).
        if os.path.basename(path).startswith("gesperrt"):
            self.respond("550 Datei ist gesperrt.")
            return
        return super().ftp_DELE(path)

    def pre_process_command(self, line, cmd, arg):
        if "log" in options:
            with open(options["log"], "a") as log:
                log.write(("PASS ****" if cmd == "PASS" else line) + "\n")
        if (cmd == "CWD" and "cwd-gesperrt-nach-abbruch" in options and stoerung["abgebrochen"]
                and not stoerung["cwd-gesperrt"]):
            stoerung["cwd-gesperrt"] = True
            self.respond("450 Ordner gerade gesperrt.")
            return
        if cmd == "SIZE" and "verschlucken" in options and self.data_channel is not None:
            return
        if cmd == "STOR" and "stor-ablehnen" in options:
            stoerung["stor-gezaehlt"] += 1
            if stoerung["stor-gezaehlt"] == int(options["stor-ablehnen"]):
                self.respond("552 Kein Platz mehr auf dem Server.")
                return
        if (cmd == "RNTO" and "rnto-ablehnen" in options and arg.endswith(options["rnto-ablehnen"])
                and (self._rnfr or "").endswith(".part")):
            self._rnfr = None
            self.respond("553 Umbenennen hierher nicht erlaubt.")
            return
        if cmd == "RNTO" and "rnto-pause" in options:
            time.sleep(int(options["rnto-pause"]) / 1000.0)
        if cmd == "STOR" and "steuerung-kappen" in options and not stoerung["gekappt"]:
            stoerung["stor"] += 1
            if stoerung["stor"] == int(options["steuerung-kappen"]):
                stoerung["gekappt"] = True
                self.close()
                return
        super().pre_process_command(line, cmd, arg)

    def on_login(self, username):
        if "einmal-anmelden" in options and username == user.split(":", 1)[0]:
            authorizer.user_table[username]["pwd"] = "geaendert-" + str(os.getpid())
        super().on_login(username)


stoerung = {"stor": 0, "gekappt": False, "abgebrochen": False, "cwd-gesperrt": False,
            "stor-gezaehlt": 0}


if tls:
    Handler.certfile = options["cert"]
    Handler.keyfile = options["key"]
    Handler.tls_control_required = True
    Handler.tls_data_required = True
    context = SSL.Context(SSL.TLS_METHOD)
    context.use_certificate_chain_file(options["cert"])
    context.use_privatekey_file(options["key"])
    context.set_min_proto_version(SSL.TLS1_2_VERSION)
    if "tls12" in options:
        context.set_max_proto_version(SSL.TLS1_2_VERSION)
    if "ciphers" in options:
        context.set_cipher_list(options["ciphers"].encode())
    context.set_session_id(b"tarvik-test")
    Handler.ssl_context = context

    if tls == "implicit":
        class Implicit(Handler):
            def handle(self):
                self.secure_connection(self.ssl_context)

            def handle_ssl_established(self):
                super().handle()  # the greeting goes out encrypted
        Handler = Implicit

if "senden-abbruch-nach" in options:
    Handler.use_sendfile = False  # every piece goes through the data channel's send()
if "ohne-rest" in options:
    Handler.proto_cmds = dict((k, v) for k, v in Handler.proto_cmds.items() if k != "REST")
if style != "unix" or "ohne-mlst" in options:
    Handler.proto_cmds = dict((k, v) for k, v in Handler.proto_cmds.items()
                              if k not in ("MLST", "MLSD"))
Handler.authorizer = authorizer
Handler.use_gmt_times = False  # listing times in the server's local time, like most servers
Handler.banner = "Tarvik test server ready."


class Leitung:
    """A throttled data connection behaves like a slow line: an even rate in small steps (the
    library's throttle takes a second's worth at once and then sleeps for up to two) and a small
    receive buffer, so what the server has not taken yet waits in the sender's queue."""
    def __init__(self, sock, cmd_channel):
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 16 * 1024)
        super().__init__(sock, cmd_channel)
        self.ac_in_buffer_size = self.ac_out_buffer_size = 16 * 1024
        self._soll = 0.0

    def _throttle_bandwidth(self, len_chunk, max_speed):
        jetzt = time.monotonic()
        self._soll = max(self._soll, jetzt) + len_chunk / max_speed
        if self._soll - jetzt < 0.005:
            return

        def weiter():
            self.add_channel(events=self.ioloop.READ if self.receive else self.ioloop.WRITE)

        self.del_channel()
        self._cancel_throttler()
        self._throttler = self.ioloop.call_later(self._soll - jetzt, weiter,
                                                 _errback=self.handle_error)


if tls:
    Daten = (Leitung, TLS_DTPHandler, ThrottledDTPHandler) if limit > 0 else (TLS_DTPHandler,)

    class Gekappt:
        """Hands out at most `rest` bytes of a producer; `gekappt` tells whether more were there."""
        def __init__(self, producer, rest):
            self.producer, self.rest, self.gekappt = producer, rest, False

        def more(self):
            daten = self.producer.more()
            if len(daten) > self.rest:
                self.gekappt = True
            daten = daten[:max(self.rest, 0)]
            self.rest -= len(daten)
            return daten

    class Checked(*Daten):
        if "kappen" in options:
            def push_with_producer(self, producer):
                self.gekappt = Gekappt(producer, int(options["kappen"]))
                super().push_with_producer(self.gekappt)

            def close(self):
                if getattr(self, "gekappt", None) and self.gekappt.gekappt:
                    self._error = True  # the socket closes without the TLS shutdown
                super().close()

        def handle_ssl_established(self):
            if "reuse" in options and not ssllib.SSL_session_reused(self.socket._ssl):
                self.cmd_channel.respond(
                    "425 Unable to build data connection: "
                    "TLS session of data connection not resumed.")
                self._error = True
                self.close()
    if limit > 0:
        Checked.read_limit = limit
        Checked.write_limit = limit
    Handler.dtp_handler = Checked
elif limit > 0:
    class Throttled(Leitung, ThrottledDTPHandler):
        pass
    Throttled.read_limit = limit
    Throttled.write_limit = limit
    Handler.dtp_handler = Throttled
else:
    from pyftpdlib.handlers import DTPHandler

    class Fast(DTPHandler):
        ac_in_buffer_size = 262144
        ac_out_buffer_size = 262144

        def handle_read(self):
            super().handle_read()
            grenze = int(options.get("abbruch-nach", "0"))
            if (grenze > 0 and self.receive and not stoerung["abgebrochen"]
                    and self.tot_bytes_received >= grenze):
                stoerung["abgebrochen"] = True
                if "nur-daten" in options:
                    self.close()
                else:
                    self.cmd_channel.close()
        handle_read_event = handle_read  # the library calls this name, bound to its own

        def send(self, data):
            gesendet = super().send(data)
            grenze = int(options.get("senden-abbruch-nach", "0"))
            if (grenze > 0 and not stoerung["abgebrochen"]
                    and self.tot_bytes_sent >= grenze):
                stoerung["abgebrochen"] = True
                self.cmd_channel.close()
            return gesendet

        def close(self):
            datei = self.receive or getattr(self, "cmd", None) == "RETR"
            if datei and "zaehler" in options and not getattr(self, "_gezaehlt", False):
                self._gezaehlt = True
                with open(options["zaehler"], "a") as zaehler:
                    zaehler.write("%d\n" % (self.tot_bytes_received + self.tot_bytes_sent))
            super().close()
    Handler.dtp_handler = Fast

server = FTPServer(("127.0.0.1", 0), Handler)
server.max_cons = 64
if "max-pro-adresse" in options:
    server.max_cons_per_ip = int(options["max-pro-adresse"])
print("PORT %d" % server.address[1], flush=True)
try:
    server.serve_forever(handle_exit=True)
except KeyboardInterrupt:
    pass
