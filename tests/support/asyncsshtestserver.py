#!/usr/bin/python3
"""SFTP server for the tests beside OpenSSH: asyncssh (python3-asyncssh) on 127.0.0.1.

Prints "PORT <n>" on stdout once it listens, then serves until terminated.
Arguments: ROOT USER:PASSWORD HOST_KEY [OPTIONS]
Every account sees ROOT as "/" and logs in by its password only. Like servers on Go's pkg/sftp
(SFTPGo) it answers a read with at most 32 KiB however much was asked, and it offers no
posix-rename@openssh.com.
  --protokoll=FILE  append one line per read request: "READ <offset> <length>"
  --ende-bei=N      every read at offset N or later answers end of file, whatever the file's
                    size (a file cut short while it is read)
"""
import asyncio
import sys
import warnings

warnings.filterwarnings("ignore")  # old ciphers that the cryptography module deprecates
import asyncssh  # noqa: E402
from asyncssh import sftp  # noqa: E402

MAX_LESEN = 32 * 1024

positional = [a for a in sys.argv[1:] if not a.startswith("--")]
options = dict((a[2:].split("=", 1) + [""])[:2] for a in sys.argv[1:] if a.startswith("--"))
root, konto, host_key = positional[0], positional[1], positional[2]
name, kennwort = konto.split(":", 1)
ende_bei = int(options["ende-bei"]) if "ende-bei" in options else None
protokoll = open(options["protokoll"], "a", buffering=1) if "protokoll" in options else None

sftp.SFTPServerHandler._extensions = [
    e for e in sftp.SFTPServerHandler._extensions if e[0] != b"posix-rename@openssh.com"]


class Server(sftp.SFTPServer):
    def __init__(self, chan):
        super().__init__(chan, chroot=root)

    def read(self, file_obj, offset, size):
        if protokoll:
            protokoll.write(f"READ {offset} {size}\n")
        if ende_bei is not None and offset >= ende_bei:
            return b""
        return super().read(file_obj, offset, min(size, MAX_LESEN))


class Anmeldung(asyncssh.SSHServer):
    def begin_auth(self, username):
        return True

    def password_auth_supported(self):
        return True

    def validate_password(self, username, password):
        return username == name and password == kennwort


async def main():
    server = await asyncssh.create_server(
        Anmeldung, "127.0.0.1", 0, server_host_keys=[host_key], sftp_factory=Server,
        allow_scp=False)
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
    await asyncio.Event().wait()


asyncio.run(main())
