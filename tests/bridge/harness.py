"""What the bridge tests run: a private broker (Debian's mosquitto) with a
password file, an access control list and TLS listeners signed by throwaway
CAs, emulators, the bridge itself and subscribers. Everything listens on
loopback addresses derived from this process's id, so parallel runs never
meet. Every wait has a deadline."""
import itertools
import json
import os
import pwd
import signal
import socket
import struct
import subprocess
import tempfile
import threading
import time

import paho.mqtt.client as mqtt
from paho.mqtt.packettypes import PacketTypes
from paho.mqtt.properties import Properties

BRIDGE = os.environ.get("TAVOBRIDGE", "tavobridge")
TAVOSIM = os.environ.get("TAVOSIM", "tavosim")
MOSQUITTO = "/usr/sbin/mosquitto"
MOSQUITTO_PASSWD = "/usr/bin/mosquitto_passwd"

PREFIX = "tavo"
PASSWORDS = {"bridge": "br1dge-S3cret-77", "operator": "op-pass-41", "viewer": "view-pass-9"}
# The access control list: the bridge owns the prefix, the operator may send
# commands, the viewer may only read.
ACL = f"""user bridge
topic readwrite {PREFIX}/#
user operator
topic read {PREFIX}/#
topic write {PREFIX}/+/cmd/#
user viewer
topic read {PREFIX}/#
"""


def loopback(n):
    """127.x.y.n with x and y from the process id (as the C++ tests do)."""
    base = os.getpid() % (254 * 256)
    return f"127.{1 + base // 256}.{base % 256}.{n}"


def free_ports(address, count):
    """Distinct free ports: all are held until each has been chosen."""
    sockets = [socket.socket() for _ in range(count)]
    try:
        for s in sockets:
            s.bind((address, 0))
        return [s.getsockname()[1] for s in sockets]
    finally:
        for s in sockets:
            s.close()


def wait_until(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.02)
    raise AssertionError(f"timed out after {timeout} s waiting for {what}")


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, **kw)


def make_ca(folder, name, server_ip):
    """A CA and a server certificate for server_ip signed by it."""
    ca_key, ca_crt = f"{folder}/{name}-ca.key", f"{folder}/{name}-ca.crt"
    key, csr, crt = f"{folder}/{name}-srv.key", f"{folder}/{name}-srv.csr", f"{folder}/{name}-srv.crt"
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run(["openssl", "req", "-x509", *ec, "-keyout", ca_key, "-out", ca_crt, "-days", "2",
         "-subj", f"/CN=tavobridge test CA {name}"])
    run(["openssl", "req", *ec, "-keyout", key, "-out", csr, "-subj", f"/CN={server_ip}"])
    ext = f"{folder}/{name}.ext"
    with open(ext, "w") as f:
        f.write(f"subjectAltName=IP:{server_ip}\n")
    run(["openssl", "x509", "-req", "-in", csr, "-CA", ca_crt, "-CAkey", ca_key, "-CAcreateserial",
         "-out", crt, "-days", "2", "-extfile", ext])
    return ca_crt, crt, key


class Broker:
    """mosquitto with a plain listener, a TLS listener signed by the test CA
    and one signed by another CA; sessions persist across a restart."""

    def __init__(self, folder):
        self.folder = folder
        self.host = loopback(1)
        self.port, self.tls_port, self.rogue_port = free_ports(self.host, 3)
        self.ca, crt, key = make_ca(folder, "test", self.host)
        self.rogue_ca, rogue_crt, rogue_key = make_ca(folder, "rogue", self.host)
        passwd = f"{folder}/passwd"
        open(passwd, "w").close()
        os.chmod(passwd, 0o600)
        for user, password in PASSWORDS.items():
            run([MOSQUITTO_PASSWD, "-b", passwd, user, password])
        with open(f"{folder}/acl", "w") as f:
            f.write(ACL)
        os.makedirs(f"{folder}/db", exist_ok=True)
        self.conf = f"{folder}/mosquitto.conf"
        with open(self.conf, "w") as f:
            # Run as this test's user (when root, mosquitto would switch to
            # its own user, who cannot read this private folder).
            f.write(f"""user {pwd.getpwuid(os.getuid()).pw_name}
per_listener_settings false
allow_anonymous false
password_file {passwd}
acl_file {folder}/acl
persistence true
persistence_location {folder}/db/
autosave_interval 0
max_queued_messages 100000
log_dest file {folder}/mosquitto.log
listener {self.port} {self.host}
listener {self.tls_port} {self.host}
cafile {self.ca}
certfile {crt}
keyfile {key}
listener {self.rogue_port} {self.host}
cafile {self.rogue_ca}
certfile {rogue_crt}
keyfile {rogue_key}
""")
        self.process = None
        self.start()

    def start(self):
        self.process = subprocess.Popen([MOSQUITTO, "-c", self.conf], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)

        def listening():
            if self.process.poll() is not None:
                raise AssertionError(f"mosquitto ended: see {self.folder}/mosquitto.log")
            try:
                socket.create_connection((self.host, self.port), timeout=0.2).close()
                return True
            except OSError:
                return False
        wait_until(listening, 10, "the broker to listen")

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            self.process.wait(timeout=10)
        self.process = None


class Emulator:
    def __init__(self, folder, index, *options):
        self.address = loopback(10 + index)
        self.log = f"{folder}/tavosim-{index}.log"
        self.options = list(options)
        self.process = None
        self.start()

    def start(self):
        self.process = subprocess.Popen([TAVOSIM, "-v", "-a", self.address, *self.options],
                                        stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                        stderr=open(self.log, "a"), text=True)

        def listening():
            try:
                socket.create_connection((self.address, 1050), timeout=0.2).close()
                return True
            except OSError:
                return False
        wait_until(listening, 10, f"the emulator at {self.address}")

    def command(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def frames(self, code):
        """How many requests with this command code the emulator answered."""
        with open(self.log) as f:
            return sum(1 for line in f if f": code {code} " in line)

    def kill(self):
        self.process.kill()
        self.process.wait(timeout=10)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)


def config_text(broker, devices, port=None, tls=None, user="bridge", password_file=None,
                extra_broker="", bridge=""):
    """A bridge configuration; devices are TOML snippets of [[device]] tables."""
    lines = [f"[bridge]\nprefix = \"{PREFIX}\"\nreconnect_min_ms = 100\nreconnect_max_ms = 400\n{bridge}",
             f"[broker]\nhost = \"{broker.host}\"\nport = {port or broker.port}\n"
             f"client_id = \"bridge-{os.getpid()}\"\nuser = \"{user}\"\n"]
    if password_file:
        lines.append(f"password_file = \"{password_file}\"\n")
    if tls:
        lines.append(f"ca_file = \"{tls}\"\n")
    lines.append(extra_broker)
    lines += devices
    return "\n".join(lines)


def password_file(folder, password, name="password"):
    path = f"{folder}/{name}"
    with open(path, "w") as f:
        f.write(password + "\n")
    os.chmod(path, 0o600)
    return path


class Bridge:
    def __init__(self, folder, text, name="bridge", args=()):
        self.config = f"{folder}/{name}.toml"
        with open(self.config, "w") as f:
            f.write(text)
        self.log = f"{folder}/{name}.log"
        self.process = subprocess.Popen([BRIDGE, "--config", self.config, *args],
                                        stdout=subprocess.DEVNULL, stderr=open(self.log, "w"))

    def output(self):
        with open(self.log) as f:
            return f.read()

    def wait_exit(self, timeout=15):
        return self.process.wait(timeout=timeout)

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            return self.process.wait(timeout=15)
        return self.process.returncode


def seq_of(message):
    for name, value in getattr(message.properties, "UserProperty", []) or []:
        if name == "seq":
            return int(value)
    return None


class Subscriber:
    """A client that keeps every message it receives, in order of arrival."""

    def __init__(self, broker, user, topics, client_id=None, persistent=False):
        self.lock = threading.Lock()
        self.messages = []
        self.topics = topics
        self.client = mqtt.Client(client_id=client_id or f"sub-{user}-{os.getpid()}-{id(self)}",
                                  protocol=mqtt.MQTTv5)
        self.client.username_pw_set(user, PASSWORDS[user])
        self.client.on_message = self._message
        self.client.on_connect = self._connect
        self.client.reconnect_delay_set(min_delay=0.1, max_delay=0.2)
        self.connected = threading.Event()
        props = Properties(PacketTypes.CONNECT)
        if persistent:
            props.SessionExpiryInterval = 600
        self.client.connect(broker.host, broker.port, keepalive=10, clean_start=not persistent,
                            properties=props)
        self.client.loop_start()
        wait_until(self.connected.is_set, 10, "the subscriber's connection")

    def _connect(self, client, userdata, flags, rc, properties=None):
        if rc == 0:
            for t in self.topics:
                client.subscribe(t, qos=1)
            self.connected.set()

    def _message(self, client, userdata, message):
        with self.lock:
            self.messages.append((time.monotonic(), message))

    def on(self, topic):
        with self.lock:
            return [m for _, m in self.messages if m.topic == topic]

    def last_json(self, topic):
        got = self.on(topic)
        return json.loads(got[-1].payload) if got else None

    def mark(self):
        """The number of messages so far, to wait for later ones only."""
        with self.lock:
            return len(self.messages)

    def wait_json(self, topic, predicate, timeout=10, what=None, after=0):
        def found():
            with self.lock:
                later = [m for _, m in self.messages[after:] if m.topic == topic]
            for m in reversed(later):
                try:
                    value = json.loads(m.payload)
                except ValueError:
                    continue
                if predicate(value):
                    return value
            return None
        return wait_until(found, timeout, what or f"a message on {topic}")

    def close(self):
        self.client.loop_stop()
        self.client.disconnect()


class Operator:
    """A client that sends commands as MQTT 5 requests and collects replies."""

    def __init__(self, broker, user="operator"):
        self.replies = Subscriber(broker, user, [f"{PREFIX}/+/cmd/+/reply/#", f"{PREFIX}/+/cmd/+/reply"])

    requests = itertools.count(1)   # correlation data unique across all operators

    def send(self, device, command, payload, response_topic=None, retain=False):
        """Publishes and waits for the broker's acknowledgement; returns the correlation data."""
        correlation = f"req-{os.getpid()}-{next(Operator.requests)}".encode()
        props = Properties(PacketTypes.PUBLISH)
        props.ResponseTopic = response_topic or f"{PREFIX}/{device}/cmd/{command}/reply/test"
        props.CorrelationData = correlation
        info = self.replies.client.publish(f"{PREFIX}/{device}/cmd/{command}", payload, qos=1,
                                           retain=retain, properties=props)
        info.wait_for_publish(timeout=10)
        return correlation

    def reply(self, correlation, timeout=10):
        def found():
            with self.replies.lock:
                for _, m in self.replies.messages:
                    if getattr(m.properties, "CorrelationData", None) == correlation:
                        return m
            return None
        m = wait_until(found, timeout, f"the reply to {correlation!r}")
        return json.loads(m.payload)

    def has_reply(self, correlation):
        with self.replies.lock:
            return any(getattr(m.properties, "CorrelationData", None) == correlation
                       for _, m in self.replies.messages)

    def close(self):
        self.replies.close()


HEADER = struct.Struct("<4sHHQIIIHH")
RECORD = struct.Struct("<H" + "HqII" * 3)


def parse_batch(payload):
    """(seq, [samples], loss, first_ts, last_ts) of a binary or JSON batch;
    a sample is (trigger, [(status, position, timestamp, analogue)] * 3)."""
    if payload[:4] == b"TVS1":
        magic, header, record, seq, count, first, last, flags, _ = HEADER.unpack_from(payload)
        assert header == HEADER.size and record == RECORD.size, (header, record)
        assert len(payload) == header + count * record, "batch length does not match its count"
        samples = []
        for i in range(count):
            v = RECORD.unpack_from(payload, header + i * record)
            samples.append((v[0], [tuple(v[1 + 4 * a:5 + 4 * a]) for a in range(3)]))
        return seq, samples, bool(flags & 1), first, last
    j = json.loads(payload)
    samples = [(s[0], [tuple(a) for a in s[1:]]) for s in j["samples"]]
    assert j["count"] == len(samples)
    return j["seq"], samples, j["loss"], j["first_timestamp"], j["last_timestamp"]


def batches(subscriber, device):
    """The distinct batches of a device in order of arrival (duplicates of
    QoS 1 redelivery left out) and how many duplicates there were."""
    seen, out, dups = set(), [], 0
    for m in subscriber.on(f"{PREFIX}/{device}/samples"):
        b = parse_batch(m.payload)
        assert seq_of(m) == b[0], "the seq property and the header disagree"
        if b[0] in seen:
            dups += 1
            continue
        seen.add(b[0])
        out.append(b)
    return out, dups


def temp_folder():
    return tempfile.mkdtemp(prefix=f"tavobridge-test-{os.getpid()}-")
