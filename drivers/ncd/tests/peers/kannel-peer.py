#!/usr/bin/python3
"""A Kannel gateway of the notification driver tests, on 127.0.0.1 only.

Usage: kannel-peer.py FOLDER CERT KEY (the certificate is not used)
Starts a bearerbox, an smsbox with one send-SMS user ("ops", password
"p&ss=1") and the fake SMSC of kannel-extras on kernel-chosen ports, and
prints {"sendsms": P} once the send-SMS service listens and the bearerbox
has both the smsbox and the fake SMSC connected (P is 0 when they did not
come up). Each message the fake
SMSC receives is kept as FOLDER/<n>.json ({"line": the fake SMSC's line}).
Ends, with the boxes, when its standard input closes."""
import json
import os
import socket
import subprocess
import sys
import threading
import time
import urllib.request

folder = sys.argv[1]
password = f"test-{os.getpid()}"
# A liveness bound of one start: the boxes and the fake SMSC come up within
# seconds, a loaded machine takes longer.
START_BOUND = 120


def free_ports(count):
    sockets = [socket.socket() for _ in range(count)]
    for s in sockets:
        s.bind(("127.0.0.1", 0))
    ports = [s.getsockname()[1] for s in sockets]
    for s in sockets:
        s.close()
    return ports


def holds(process, port):
    """Whether the process listens on the port: another test may have taken a
    port picked here before the process bound it, and a connection would
    reach that one."""
    inodes = set()
    fds = f"/proc/{process.pid}/fd"
    for fd in os.listdir(fds) if os.path.isdir(fds) else []:
        try:
            target = os.readlink(os.path.join(fds, fd))
        except OSError:
            continue
        if target.startswith("socket:["):
            inodes.add(target[8:-1])
    for table in ("tcp", "tcp6"):
        try:
            with open(f"/proc/{process.pid}/net/{table}") as f:
                rows = [line.split() for line in f.readlines()[1:]]
        except OSError:
            continue
        if any(int(row[1].split(":")[1], 16) == port and row[3] == "0A" and row[9] in inodes for row in rows):
            return True
    return False


def online(admin):
    """The bearerbox's status: the smsbox and the fake SMSC both connected, so
    that a message the send-SMS service takes goes on to the SMSC at once."""
    try:
        with urllib.request.urlopen(f"http://127.0.0.1:{admin}/status.txt?password={password}", timeout=5) as answer:
            status = answer.read().decode()
    except OSError:
        return False
    return "(on-line" in status and "(online" in status


def write_configuration(admin, box, smsc, sendsms):
    configuration = os.path.join(folder, "kannel.conf")
    with open(configuration, "w") as f:
        f.write(f"""group = core
admin-port = {admin}
admin-password = "{password}"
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
    return configuration


def wait_for(condition, processes, deadline):
    """True once the condition holds; false when a process ended or the bound passed."""
    while time.monotonic() < deadline:
        if condition():
            return True
        if any(process.poll() is not None for process in processes):
            return False
        time.sleep(0.1)
    return False


def stop(processes):
    for process in reversed(processes):
        process.terminate()
    for process in processes:
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def start():
    """The boxes and the fake SMSC, all connected: the bearerbox listens for
    the smsbox and for the fake SMSC, which connects once and ends when it
    cannot. Started again on other ports when one was taken; None when no
    attempt came up."""
    quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL, "stdin": subprocess.DEVNULL}
    for _ in range(5):
        admin, box, smsc, sendsms = free_ports(4)
        configuration = write_configuration(admin, box, smsc, sendsms)
        deadline = time.monotonic() + START_BOUND
        bearerbox = subprocess.Popen(["/usr/sbin/bearerbox", configuration], **quiet)
        processes = [bearerbox]
        if wait_for(lambda: all(holds(bearerbox, port) for port in (admin, box, smsc)), processes, deadline):
            smsbox = subprocess.Popen(["/usr/sbin/smsbox", configuration], **quiet)
            processes.append(smsbox)
            if wait_for(lambda: holds(smsbox, sendsms), processes, deadline):
                fake = subprocess.Popen(
                    ["/usr/lib/kannel/test/fakesmsc", "-H", "127.0.0.1", "-r", str(smsc), "-m", "0", "100 200 text nop"],
                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, text=True)
                processes.append(fake)
                if wait_for(lambda: online(admin), processes, deadline):
                    return fake, processes, sendsms
        stop(processes)
    return None, [], 0


fake, boxes, sendsms = start()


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


if fake is not None:
    threading.Thread(target=keep_messages, daemon=True).start()
print(json.dumps({"sendsms": sendsms}), flush=True)
sys.stdin.read()
stop(boxes)
