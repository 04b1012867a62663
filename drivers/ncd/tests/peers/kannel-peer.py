#!/usr/bin/python3
"""A Kannel gateway of the notification driver tests, on 127.0.0.1 only.

Usage: kannel-peer.py FOLDER CERT KEY (the certificate is not used)
Starts a bearerbox, an smsbox with one send-SMS user ("ops", password
"p&ss=1") and the fake SMSC of kannel-extras on kernel-chosen ports, and
prints {"sendsms": P} once the send-SMS service accepts. Each message the fake
SMSC receives is kept as FOLDER/<n>.json ({"line": the fake SMSC's line}).
Ends, with the boxes, when its standard input closes."""
import json
import os
import socket
import subprocess
import sys
import threading
import time

folder = sys.argv[1]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def accepts(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=0.5):
            return True
    except OSError:
        return False


admin, box, smsc, sendsms = free_port(), free_port(), free_port(), free_port()
configuration = os.path.join(folder, "kannel.conf")
with open(configuration, "w") as f:
    f.write(f"""group = core
admin-port = {admin}
admin-password = "test-{os.getpid()}"
admin-interface = 127.0.0.1
smsbox-port = {box}
smsbox-interface = 127.0.0.1
box-allow-ip = 127.0.0.1
log-file = "{folder}/bearerbox.log"
log-level = 1

group = smsc
smsc = fake
smsc-id = fake
host = 127.0.0.1
port = {smsc}
connect-allow-ip = 127.0.0.1

group = smsbox
bearerbox-host = 127.0.0.1
bearerbox-port = {box}
sendsms-port = {sendsms}
sendsms-interface = 127.0.0.1
global-sender = 100
log-file = "{folder}/smsbox.log"
log-level = 1

group = sendsms-user
username = ops
password = "p&ss=1"

group = sms-service
keyword = default
text = "ok"
""")

quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL, "stdin": subprocess.DEVNULL}
boxes = [subprocess.Popen(["/usr/sbin/bearerbox", configuration], **quiet)]
deadline = time.monotonic() + 30
while not accepts(box) and time.monotonic() < deadline:
    time.sleep(0.1)
boxes.append(subprocess.Popen(["/usr/sbin/smsbox", configuration], **quiet))
fake = subprocess.Popen(["/usr/lib/kannel/test/fakesmsc", "-H", "127.0.0.1", "-r", str(smsc), "-m", "0", "100 200 text nop"],
                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, text=True)
boxes.append(fake)


def keep_messages():
    counter = 0
    for line in fake.stdout:
        if "Got message" not in line:
            continue
        counter += 1
        base = os.path.join(folder, str(counter))
        with open(base + ".tmp", "w") as f:
            json.dump({"line": line.strip()}, f)
        os.rename(base + ".tmp", base + ".json")


threading.Thread(target=keep_messages, daemon=True).start()
while not accepts(sendsms) and time.monotonic() < deadline:
    time.sleep(0.1)
print(json.dumps({"sendsms": sendsms if accepts(sendsms) else 0}), flush=True)
sys.stdin.read()
for process in reversed(boxes):
    process.terminate()
for process in boxes:
    try:
        process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        process.kill()
