#!/usr/bin/python3
"""FTP server for the tests: pyftpdlib on 127.0.0.1.

Prints "PORT <n>" on stdout once it listens, then serves until terminated.
Arguments: ROOT USER:PASSWORD READER:PASSWORD [BYTES_PER_SECOND [STYLE]]
USER may do everything, READER may only list and download; files named "gesperrt..." cannot be
deleted. BYTES_PER_SECOND > 0 throttles every data transfer (for tests that must catch a
transfer while it runs). STYLE of the LIST lines: "unix" (default), "punkte" (Unix lines with
"." and ".." first, as many servers send), "dos" (MS-DOS/IIS lines,
"01-15-21  03:04PM  <DIR>  name").
"""
import os
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.servers import FTPServer

root, user, reader = sys.argv[1], sys.argv[2], sys.argv[3]
limit = int(sys.argv[4]) if len(sys.argv) > 4 else 0
style = sys.argv[5] if len(sys.argv) > 5 else "unix"

authorizer = DummyAuthorizer()
name, password = user.split(":", 1)
authorizer.add_user(name, password, root, perm="elradfmwMT")
name, password = reader.split(":", 1)
authorizer.add_user(name, password, root, perm="elr")


def dos_lines(basedir, listing):
    for name in listing:
        path = os.path.join(basedir, name)
        when = time.strftime("%m-%d-%y  %I:%M%p", time.localtime(os.stat(path).st_mtime))
        what = "<DIR>         " if os.path.isdir(path) else "%14d" % os.stat(path).st_size
        yield ("%s       %s %s\r\n" % (when, what, name)).encode("utf8")


class Fs(AbstractedFS):
    def format_list(self, basedir, listing, ignore_err=True):
        if style == "dos":
            return dos_lines(basedir, listing)
        if style == "punkte":
            listing = [".", ".."] + list(listing)
        return AbstractedFS.format_list(self, basedir, listing, ignore_err)


class Handler(FTPHandler):
    abstracted_fs = Fs

    def ftp_DELE(self, path):
        # Files whose name starts with "gesperrt" cannot be deleted: tests of a refused deletion
        # (file modes do not stop the root user the tests may run as).
        if os.path.basename(path).startswith("gesperrt"):
            self.respond("550 Datei ist gesperrt.")
            return
        return FTPHandler.ftp_DELE(self, path)


Handler.authorizer = authorizer
Handler.use_gmt_times = False  # listing times in the server's local time, like most servers
Handler.banner = "Tarvik test server ready."
if limit > 0:
    class Throttled(ThrottledDTPHandler):
        pass
    Throttled.read_limit = limit
    Throttled.write_limit = limit
    Handler.dtp_handler = Throttled
else:
    from pyftpdlib.handlers import DTPHandler

    class Fast(DTPHandler):
        ac_in_buffer_size = 262144
        ac_out_buffer_size = 262144
    Handler.dtp_handler = Fast

server = FTPServer(("127.0.0.1", 0), Handler)
server.max_cons = 64
print("PORT %d" % server.address[1], flush=True)
try:
    server.serve_forever(handle_exit=True)
except KeyboardInterrupt:
    pass
