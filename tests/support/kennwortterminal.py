#!/usr/bin/env python3
"""Runs a program on a pseudo terminal, answers its questions and prints what the terminal showed.

Usage: kennwortterminal.py PROGRAMM ARG... -- FRAGE=ANTWORT...
Each answer is typed (with a line end) only once its question has appeared; the terminal's
whole output follows on standard output, the program's exit status is this script's.
"""
import os
import pty
import select
import sys
import time

trenner = sys.argv.index("--")
programm = sys.argv[1:trenner]
antworten = [a.split("=", 1) for a in sys.argv[trenner + 1:]]

pid, fd = pty.fork()
if pid == 0:
    os.execv(programm[0], programm)

gezeigt = b""
ende = time.monotonic() + 30
while time.monotonic() < ende:
    if antworten and antworten[0][0].encode() in gezeigt:
        time.sleep(0.2)  # the question is out; the terminal is set up before it appears
        os.write(fd, antworten.pop(0)[1].encode() + b"\n")
    bereit, _, _ = select.select([fd], [], [], 0.1)
    if bereit:
        try:
            stueck = os.read(fd, 4096)
        except OSError:
            break
        if not stueck:
            break
        gezeigt += stueck
_, status = os.waitpid(pid, 0)
sys.stdout.write(gezeigt.decode("utf-8", "replace"))
sys.exit(os.waitstatus_to_exitcode(status))
