#!/usr/bin/env python3
"""tqhost --gui on an X display that takes the socket but refuses the
connection: the run ends with its error and status 2, never with the
toolkit's abort.

    display_refused_check.py <tqhost> <work folder>
"""
import os
import socket
import subprocess
import sys
import threading

tqhost, work = sys.argv[1], sys.argv[2]
os.makedirs(work, exist_ok=True)
folder = "/tmp/.X11-unix"
try:
    os.makedirs(folder, mode=0o1777, exist_ok=True)
except OSError:
    sys.exit(77)

# A display number no server uses: the first free one from 700.
number, server = None, None
for n in range(700, 800):
    path = f"{folder}/X{n}"
    if os.path.exists(path) or os.path.exists(f"/tmp/.X{n}-lock"):
        continue
    server = socket.socket(socket.AF_UNIX)
    try:
        server.bind(path)
    except OSError:
        server.close()
        continue
    number = n
    break
if number is None:
    sys.exit(77)
server.listen(64)


def refuse():
    while True:
        try:
            client, _ = server.accept()
        except OSError:
            return
        client.close()


threading.Thread(target=refuse, daemon=True).start()
script = os.path.join(work, "echo.tqs")
with open(script, "w") as f:
    f.write('Echo "shown"\n')
env = dict(os.environ)
env.pop("QT_QPA_PLATFORM", None)
env.pop("WAYLAND_DISPLAY", None)
env["DISPLAY"] = f":{number}"
try:
    run = subprocess.run([tqhost, "--gui", script], env=env, capture_output=True,
                         text=True, timeout=60)
finally:
    server.close()
    os.unlink(f"{folder}/X{number}")
if run.returncode != 2 or f"cannot connect to the display :{number}" not in run.stderr \
        or run.stdout != "":
    print(f"status {run.returncode}, output {run.stdout!r}, errors {run.stderr!r}")
    sys.exit(1)
