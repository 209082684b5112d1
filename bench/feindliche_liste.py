#!/usr/bin/env python3
"""A hostile FTP server on 127.0.0.1 for one client: it logs anyone in and answers every MLSD or
LIST with an endless listing (up to --mib MiB) of lines that differ by their names, until the
client closes the data connection. ABOR, NOOP, PWD and the login commands are answered as a
server would; the second listing of the session is a short one.

    feindliche_liste.py PORT [--art mlsd|list|kurz] [--mib 600]

list: LIST lines from a server without MLST. kurz: the shortest MLSD lines ("type=file; d0000001"), for the cap on entries. Prints "BEREIT"
once it listens; ends when the client leaves.
"""
import argparse
import socket
import threading

ZEILEN = {
    "mlsd": "type=file;size={n};modify=20240301103000;perm=adfrw;unix.mode=0644;"
            "unix.owner=benutzer;unix.group=benutzer; datei-{n:08d}.txt\r\n",
    "list": "-rw-r--r--   1 benutzer benutzer {n:>8} Mar  1 10:30 datei-{n:08d}.txt\r\n",
    "kurz": "type=file; d{n:07d}\r\n",
}


def strom(verbindung, art, grenze, antwort):
    """Sends lines in blocks until `grenze` bytes are out or the client closes; then 226."""
    vorlage = ZEILEN[art]
    gesendet, n = 0, 0
    try:
        while gesendet < grenze:
            block = "".join(vorlage.format(n=n + i) for i in range(4096)).encode()
            n += 4096
            verbindung.sendall(block)
            gesendet += len(block)
        verbindung.close()
        antwort("226 Fertig.")
    except OSError:
        verbindung.close()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("port", type=int)
    p.add_argument("--art", default="mlsd", choices=sorted(ZEILEN))
    p.add_argument("--mib", type=int, default=600)
    a = p.parse_args()
    lauscher = socket.create_server(("127.0.0.1", a.port))
    print("BEREIT", flush=True)
    steuer, _ = lauscher.accept()
    datei = steuer.makefile("rb")

    def antwort(text):
        steuer.sendall((text + "\r\n").encode())

    antwort("220 Bereit.")
    daten = None
    laeufer = None
    listen = 0
    for zeile in datei:
        befehl = zeile.decode("latin-1").strip()
        wort = befehl.split(" ")[0].upper()
        if wort == "USER":
            antwort("331 Passwort bitte.")
        elif wort == "PASS":
            antwort("230 Angemeldet.")
        elif wort == "SYST":
            antwort("215 UNIX Type: L8")
        elif wort == "FEAT":
            mlst = "" if a.art == "list" else " MLST type*;size*;modify*;perm*;unix.mode*;\r\n"
            antwort("211-Features:\r\n" + mlst + " EPSV\r\n UTF8\r\n211 Ende")
        elif wort in ("OPTS", "TYPE", "NOOP"):
            antwort("200 OK.")
        elif wort == "PWD":
            antwort('257 "/" ist der Ordner.')
        elif wort == "EPSV":
            daten = socket.create_server(("127.0.0.1", 0))
            antwort("229 Passiv (|||%d|)" % daten.getsockname()[1])
        elif wort in ("MLSD", "LIST") and daten is not None:
            antwort("150 Liste folgt.")
            verbindung, _ = daten.accept()
            daten.close()
            daten = None
            listen += 1
            art = a.art if wort == "MLSD" else "list"
            grenze = a.mib * 1024 * 1024 if listen == 1 else 1000
            laeufer = threading.Thread(target=strom, args=(verbindung, art, grenze, antwort))
            laeufer.start()
        elif wort == "ABOR":
            if laeufer:
                laeufer.join()
            antwort("426 Übertragung abgebrochen.\r\n226 ABOR erledigt.")
        elif wort == "QUIT":
            antwort("221 Tschüs.")
            break
        else:
            antwort("502 Nicht eingebaut.")


if __name__ == "__main__":
    main()
