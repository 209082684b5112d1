#!/usr/bin/env python3
"""A TCP relay that delays each direction by a fixed time and keeps the throughput: what arrives
is queued with its arrival time and passed on when the delay has passed, so the data comes late
but the window stays as large as the ends make it (this kernel has no netem).

    relais.py [--verzoegerung MS] [--lauschen ADRESSE] [--ziel ADRESSE] PORT|ANFANG-ENDE ...

Each PORT listens on --lauschen (default 127.0.0.2) and goes to the same port on --ziel (default
127.0.0.1); a range relays each of its ports, for an FTP server's passive ports (vsftpd with
pasv_address set to the relay's address and pasv_min_port/pasv_max_port to the range, so its
passive replies point at the relay). Delay per direction: 20 ms, i.e. 40 ms round trip. A new
connection costs a round trip as on a wire: the target is connected one delay after the accept,
and the first data of the client is not passed on before the handshake would be through.
Prints "BEREIT" once every port listens; runs until killed.
"""
import argparse
import asyncio
import collections
import sys

PUFFER_GRENZE = 16 * 1024 * 1024  # bytes queued for a side before its source is paused


class Strecke:
    """One direction: data received from one side, written to the other after the delay."""

    def __init__(self, schleife, verzoegerung, frei_ab=0.0):
        self.fertig = False  # the end was passed on
        self.gegenrichtung = None
        self.schleife = schleife
        self.verzoegerung = verzoegerung
        self.frei_ab = frei_ab  # nothing is passed on earlier (the handshake's round trip)
        self.warteschlange = collections.deque()
        self.zeitgeber = None
        self.ziel = None  # transport written to; None until connected
        self.quelle = None  # transport read from, paused when the target falls behind

    def daten(self, teil):
        jetzt = self.schleife.time()
        self.warteschlange.append((max(jetzt, self.frei_ab) + self.verzoegerung, teil))
        self._planen()

    def ende(self):
        self.daten(None)

    def _planen(self):
        if self.zeitgeber is None and self.warteschlange and self.ziel is not None:
            self.zeitgeber = self.schleife.call_at(self.warteschlange[0][0], self._weiter)

    def _weiter(self):
        self.zeitgeber = None
        jetzt = self.schleife.time()
        teile = []
        ende = False
        while self.warteschlange and self.warteschlange[0][0] <= jetzt:
            teil = self.warteschlange.popleft()[1]
            if teil is None:
                ende = True
                break
            teile.append(teil)
        if self.ziel.is_closing():
            self._beenden()
            return
        if teile:
            self.ziel.write(b"".join(teile))
        if ende:
            if self.ziel.can_write_eof():
                self.ziel.write_eof()
            self._beenden()
            return
        self._planen()

    def _beenden(self):
        self.warteschlange.clear()
        self.fertig = True
        # Both directions ended: both sockets close once their buffers are written.
        if self.gegenrichtung.fertig:
            for s in (self, self.gegenrichtung):
                if s.ziel is not None:
                    s.ziel.close()

    def verbunden(self, ziel):
        self.ziel = ziel
        ziel.set_write_buffer_limits(high=PUFFER_GRENZE)
        self._planen()


class Seite(asyncio.Protocol):
    """One end of a relayed connection: what it reads goes into hin, pausing follows the other."""

    def __init__(self, hin, her):
        self.hin = hin  # data read here
        self.her = her  # data written here
        self.transport = None
        self.eof = False

    def connection_made(self, transport):
        self.transport = transport
        self.hin.quelle = transport
        self.her.verbunden(transport)

    def data_received(self, daten):
        self.hin.daten(daten)

    def eof_received(self):
        self.eof = True
        self.hin.ende()
        return True  # half-closed: the other direction may still bring data

    def connection_lost(self, exc):
        if not self.eof:
            self.eof = True
            self.hin.ende()

    # The target's write buffer is full: stop reading the source until it drains.
    def pause_writing(self):
        if self.her.quelle and not self.her.quelle.is_closing():
            self.her.quelle.pause_reading()

    def resume_writing(self):
        if self.her.quelle and not self.her.quelle.is_closing():
            self.her.quelle.resume_reading()


async def annehmen(ziel_adresse, port, verzoegerung):
    schleife = asyncio.get_running_loop()

    def neue_verbindung():
        jetzt = schleife.time()
        # The client's data may leave only when its handshake would be through (one round trip).
        hin = Strecke(schleife, verzoegerung, frei_ab=jetzt + 2 * verzoegerung)
        her = Strecke(schleife, verzoegerung)
        hin.gegenrichtung, her.gegenrichtung = her, hin
        kunde = Seite(hin, her)

        async def verbinden():
            await asyncio.sleep(verzoegerung)  # the SYN on its way
            try:
                await schleife.create_connection(lambda: Seite(her, hin), ziel_adresse, port)
            except OSError:
                if kunde.transport:
                    kunde.transport.close()

        schleife.create_task(verbinden())
        return kunde

    return neue_verbindung


async def haupt():
    a = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    a.add_argument("--verzoegerung", type=float, default=20.0, help="ms per direction")
    a.add_argument("--lauschen", default="127.0.0.2")
    a.add_argument("--ziel", default="127.0.0.1")
    a.add_argument("ports", nargs="+")
    args = a.parse_args()
    ports = []
    for angabe in args.ports:
        anfang, _, ende = angabe.partition("-")
        ports.extend(range(int(anfang), int(ende or anfang) + 1))
    verzoegerung = args.verzoegerung / 1000.0
    schleife = asyncio.get_running_loop()
    server = []
    for port in ports:
        fabrik = await annehmen(args.ziel, port, verzoegerung)
        server.append(await schleife.create_server(fabrik, args.lauschen, port, reuse_address=True))
    print("BEREIT", flush=True)
    await asyncio.Event().wait()


if __name__ == "__main__":
    try:
        asyncio.run(haupt())
    except KeyboardInterrupt:
        sys.exit(0)
