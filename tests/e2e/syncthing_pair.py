"""Two real Syncthing instances on loopback that share one folder between two
notes folders: each with a home made by `syncthing generate` and a config
written here (the other device at tcp://127.0.0.1:<port>; discovery, relays,
NAT traversal, usage reports and upgrades off; the folder watched with a
short delay). Every wait is bounded."""

import json
import os
import re
import socket
import subprocess
import time
import urllib.request

from xdesk import Failure, wait_for

FOLDER_ID = "mokurenp-notes"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Instance:
    def __init__(self, journey, name, home, folder):
        self.journey = journey
        self.name = name
        self.home = home
        self.folder = folder
        self.port = free_port()
        self.gui_port = free_port()
        self.api_key = "mokurenp-test-" + name
        out = subprocess.run(["syncthing", "generate", "--home=" + home, "--no-default-folder"],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
        m = re.search(rb"Device ID: ([A-Z0-9-]+)", out.stdout)
        if not m:
            raise Failure("syncthing generate gave no device id: %r" % out.stdout[-300:])
        self.device = m.group(1).decode()
        self.proc = None

    def write_config(self, other):
        devices = "".join(
            '<device id="%s" introducedBy=""></device>' % d for d in (self.device, other.device))
        config = """<configuration version="36">
    <folder id="{fid}" label="notes" path="{path}" type="sendreceive" rescanIntervalS="3600"
            fsWatcherEnabled="true" fsWatcherDelayS="1" ignorePerms="false" autoNormalize="true">
        {devices}
        <minDiskFree unit="%">0</minDiskFree>
        <markerName>.stfolder</markerName>
        <!-- As Syncthing sets up a folder: the version that loses a conflict
             is kept as a copy (a config without the element keeps none). -->
        <maxConflicts>10</maxConflicts>
    </folder>
    <device id="{me}" name="{name}" compression="metadata" introducer="false">
        <address>dynamic</address>
    </device>
    <device id="{them}" name="{other}" compression="metadata" introducer="false">
        <address>tcp://127.0.0.1:{them_port}</address>
    </device>
    <gui enabled="true" tls="false" debugging="false">
        <address>127.0.0.1:{gui}</address>
        <apikey>{key}</apikey>
    </gui>
    <options>
        <listenAddress>tcp://127.0.0.1:{port}</listenAddress>
        <globalAnnounceEnabled>false</globalAnnounceEnabled>
        <localAnnounceEnabled>false</localAnnounceEnabled>
        <relaysEnabled>false</relaysEnabled>
        <natEnabled>false</natEnabled>
        <urAccepted>-1</urAccepted>
        <urSeen>3</urSeen>
        <autoUpgradeIntervalH>0</autoUpgradeIntervalH>
        <startBrowser>false</startBrowser>
        <crashReportingEnabled>false</crashReportingEnabled>
        <reconnectionIntervalS>1</reconnectionIntervalS>
        <minHomeDiskFree unit="%">0</minHomeDiskFree>
    </options>
</configuration>
""".format(fid=FOLDER_ID, path=self.folder, devices=devices, me=self.device, name=self.name,
           them=other.device, other=other.name, them_port=other.port, gui=self.gui_port,
           key=self.api_key, port=self.port)
        with open(os.path.join(self.home, "config.xml"), "w") as f:
            f.write(config)

    def start(self):
        os.makedirs(os.path.join(self.folder, ".stfolder"), exist_ok=True)
        log = open(self.journey.log_file("syncthing-%s.log" % self.name), "wb")
        env = dict(os.environ, STNOUPGRADE="1", STNORESTART="1")
        self.proc = subprocess.Popen(
            ["syncthing", "serve", "--home=" + self.home, "--no-browser", "--no-restart",
             "--no-upgrade"],
            stdout=log, stderr=log, stdin=subprocess.DEVNULL, env=env)
        log.close()
        self.journey.own(self.proc)

    def rest(self, path):
        request = urllib.request.Request("http://127.0.0.1:%d%s" % (self.gui_port, path),
                                         headers={"X-API-Key": self.api_key})
        with urllib.request.urlopen(request, timeout=5) as r:
            return json.loads(r.read().decode())

    def status(self):
        try:
            return self.rest("/rest/db/status?folder=" + FOLDER_ID)
        except (OSError, ValueError):
            return None

    def connected(self, other):
        try:
            return self.rest("/rest/system/connections")["connections"][other.device]["connected"]
        except (OSError, ValueError, KeyError):
            return False

    def describe(self):
        """The folder's state and errors, for a failure's message."""
        status = self.status() or {}
        try:
            errors = self.rest("/rest/folder/errors?folder=" + FOLDER_ID).get("errors")
        except (OSError, ValueError):
            errors = "?"
        return "%s, %s of %s files, errors %s" % (status.get("state"), status.get("localFiles"),
                                                  status.get("globalFiles"), errors)

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(20)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(10)


class Pair:
    """Two instances, a and b, each on its own notes folder."""

    def __init__(self, journey, root, folder_a, folder_b):
        self.journey = journey
        self.a = Instance(journey, "a", os.path.join(root, "st-a"), folder_a)
        self.b = Instance(journey, "b", os.path.join(root, "st-b"), folder_b)
        self.a.write_config(self.b)
        self.b.write_config(self.a)

    def start(self):
        self.a.start()
        self.b.start()
        wait_for(lambda: self.a.connected(self.b) and self.b.connected(self.a),
                 self.journey.timeout * 2, "the two Syncthing instances to connect")

    def in_sync(self):
        """Both idle, needing nothing, and agreeing on the folder's files."""
        sa, sb = self.a.status(), self.b.status()
        if not sa or not sb:
            return False
        for s in (sa, sb):
            if s.get("state") != "idle" or s.get("needTotalItems", 0) or s.get("needFiles", 0):
                return False
        return sa.get("globalFiles") == sb.get("globalFiles") and \
            sa.get("localFiles") == sa.get("globalFiles") and \
            sb.get("localFiles") == sb.get("globalFiles")

    def wait_synced(self, timeout, what):
        """Until both are in sync and stay so for two seconds."""
        deadline = time.monotonic() + timeout
        calm_since = None
        while time.monotonic() < deadline:
            if self.in_sync():
                calm_since = calm_since or time.monotonic()
                if time.monotonic() - calm_since >= 2.0:
                    return
            else:
                calm_since = None
            time.sleep(0.25)
        raise Failure("timed out after %.0f s waiting for %s (a: %s; b: %s)"
                      % (timeout, what, self.a.describe(), self.b.describe()))

    def stop(self):
        self.a.stop()
        self.b.stop()
