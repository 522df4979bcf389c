#!/usr/bin/env python3
"""tqhost --gui on an X display that takes the socket but refuses the
connection: the run ends with its error and status 2, never with the
toolkit's abort; and on one that refuses only the toolkit's own connection
once, the run tries it again and goes on.

    display_refused_check.py <tqhost> <work folder>
"""
import os
import shutil
import socket
import subprocess
import sys
import threading
import time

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

# A display whose server refuses the toolkit's own connection though the
# probe before it went through (a server still starting): the real
# connection is tried again, and the run ends as it should.
xvfb = shutil.which("Xvfb")
if not xvfb:
    sys.exit(0)
real = None
for n in range(number + 1, 800):
    if os.path.exists(f"{folder}/X{n}") or os.path.exists(f"/tmp/.X{n}-lock"):
        continue
    real = n
    break
fake = None
for n in range(real + 1, 800):
    if os.path.exists(f"{folder}/X{n}") or os.path.exists(f"/tmp/.X{n}-lock"):
        continue
    fake = n
    break
server_process = subprocess.Popen([xvfb, f":{real}", "-screen", "0", "800x600x24", "-nolisten",
                                   "tcp"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
try:
    for _ in range(100):
        if os.path.exists(f"{folder}/X{real}"):
            break
        time.sleep(0.1)
    proxy = socket.socket(socket.AF_UNIX)
    proxy.bind(f"{folder}/X{fake}")
    proxy.listen(64)
    accepted = []

    def pump(source, target):
        try:
            while True:
                data = source.recv(65536)
                if not data:
                    break
                target.sendall(data)
        except OSError:
            pass
        for s in (source, target):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def serve():
        while True:
            try:
                client, _ = proxy.accept()
            except OSError:
                return
            accepted.append(client)
            # The second connection, the toolkit's first, is refused.
            if len(accepted) == 2:
                client.close()
                continue
            upstream = socket.socket(socket.AF_UNIX)
            upstream.connect(f"{folder}/X{real}")
            threading.Thread(target=pump, args=(client, upstream), daemon=True).start()
            threading.Thread(target=pump, args=(upstream, client), daemon=True).start()

    threading.Thread(target=serve, daemon=True).start()
    env["DISPLAY"] = f":{fake}"
    # The proxy passes bytes, not descriptors: no shared-memory segments.
    env["QT_XCB_NO_MITSHM"] = "1"
    shot = os.path.join(work, "page.png")
    if os.path.exists(shot):
        os.unlink(shot)
    run = subprocess.run([tqhost, "--gui", "--screenshot", shot, script], env=env,
                         capture_output=True, text=True, timeout=60)
    proxy.close()
    os.unlink(f"{folder}/X{fake}")
finally:
    server_process.terminate()
    server_process.wait()
if run.returncode != 0 or run.stdout != "shown\n" or not os.path.exists(shot) \
        or len(accepted) < 4:
    print(f"retry: status {run.returncode}, output {run.stdout!r}, errors {run.stderr!r}, "
          f"{len(accepted)} connections")
    sys.exit(1)
