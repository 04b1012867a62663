#!/usr/bin/python3
"""A GSM modem of the notification driver tests on a socat pseudo-terminal pair.

Usage: modem-peer.py FOLDER CERT KEY (the certificate is not used)
The driver opens FOLDER/modem; the emulator answers AT commands on the other
end through pyserial and prints {"ready": 1} once the pair stands. ATZ, ATE0,
AT+CMGF=n: OK; a bare 0x1A: ERROR; ATI3: a model line and OK; AT+CMGS=...: the prompt "> ", then
everything up to 0x1A is the message, kept as FOLDER/<n>.json ({"command":
the AT+CMGS line, "body": the message bytes in hexadecimal}) and answered
"+CMGS: n" and OK; AT+CMGS for the number 999 is answered ERROR. Ends, with
socat, when its standard input closes."""
import json
import os
import subprocess
import sys
import threading
import time

import serial

folder = sys.argv[1]
modem, emulator = os.path.join(folder, "modem"), os.path.join(folder, "emulator")
socat = subprocess.Popen(["socat", f"pty,raw,echo=0,link={modem}", f"pty,raw,echo=0,link={emulator}"],
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
deadline = time.monotonic() + 20
while not (os.path.exists(modem) and os.path.exists(emulator)) and time.monotonic() < deadline:
    time.sleep(0.05)
line = serial.Serial(emulator, 9600, timeout=0.2)
counter = 0


def keep(command, body):
    global counter
    counter += 1
    base = os.path.join(folder, str(counter))
    with open(base + ".tmp", "w") as f:
        json.dump({"command": command, "body": body.hex().upper()}, f)
    os.rename(base + ".tmp", base + ".json")


def serve():
    pending = b""
    while True:
        try:
            pending += line.read(256)
        except serial.SerialException:
            return
        while b"\r" in pending:
            raw, pending = pending.split(b"\r", 1)
            pending = pending[1:] if pending.startswith(b"\n") else pending
            command = raw.strip(b"\n\x1a").decode("latin-1")
            if not command:
                # A bare end-of-message byte, as a reset sends first.
                if b"\x1a" in raw:
                    line.write(b"\r\nERROR\r\n")
                continue
            if command.startswith("AT+CMGS="):
                if "999" in command:
                    line.write(b"\r\nERROR\r\n")
                    continue
                line.write(b"\r\n> ")
                while b"\x1a" not in pending:
                    pending += line.read(256)
                body, pending = pending.split(b"\x1a", 1)
                keep(command, body)
                line.write(b"\r\n+CMGS: %d\r\n\r\nOK\r\n" % counter)
            elif command == "ATI3":
                line.write(b"\r\nOrvane Test Modem 1.0\r\n\r\nOK\r\n")
            elif command.startswith("AT"):
                line.write(b"\r\nOK\r\n")
            else:
                line.write(b"\r\nERROR\r\n")


threading.Thread(target=serve, daemon=True).start()
print(json.dumps({"ready": 1}), flush=True)
sys.stdin.read()
socat.terminate()
socat.wait(timeout=5)
