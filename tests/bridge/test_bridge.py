#!/usr/bin/env python3
"""tavobridge against its own mosquitto broker and tavosim emulators.
Run: test_bridge.py [TestClass] (TAVOBRIDGE and TAVOSIM name the programs)."""
import json
import os
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (PASSWORDS, PREFIX, BRIDGE, Bridge, Broker, Emulator, Operator, Subscriber,  # noqa: E402
                     batches, config_text, password_file, seq_of, temp_folder, wait_until)

# Command codes of the device, as the emulator logs them (sim/include/tavosim/commands.h).
KEY_CODE = 1538           # a key press
OUTPUT_LEVEL_CODE = 957   # setting an output level
RESET_CODE = 1            # the device reset
COMMAND_CODES = (KEY_CODE, OUTPUT_LEVEL_CODE, RESET_CODE)


def device(name, address, stream=None, **keys):
    text = f'[[device]]\nname = "{name}"\naddress = "{address}"\n'
    text += "".join(f"{k} = {json.dumps(v)}\n" for k, v in keys.items())
    if stream:
        text += "[device.stream]\n" + "".join(f"{k} = {json.dumps(v)}\n" for k, v in stream.items())
    return text


def check_stream(test, got, least):
    """The batches of one device: consecutive sequence numbers, consecutive
    trigger counters, a header range that matches the samples, no loss."""
    test.assertGreaterEqual(sum(len(b[1]) for b in got), least)
    previous_seq, previous_trigger = None, None
    for seq, samples, loss, first, last in got:
        test.assertFalse(loss)
        test.assertEqual((first, last), (samples[0][1][0][2], samples[-1][1][0][2]))
        if previous_seq is not None:
            test.assertEqual(seq, previous_seq + 1, "a batch is missing or out of order")
        previous_seq = seq
        for trigger, _ in samples:
            if previous_trigger is not None:
                test.assertEqual(trigger, (previous_trigger + 1) & 0xFFFF, "a sample is missing")
            previous_trigger = trigger


class Fixture(unittest.TestCase):
    """One broker per class; emulators and bridges started by the class."""

    @classmethod
    def setUpClass(cls):
        cls.folder = temp_folder()
        cls.cleanup = []
        cls.broker = None
        # Runs also when setUpClass fails half-way.
        cls.addClassCleanup(cls.finish)
        cls.broker = Broker(cls.folder)

    failed = False

    def tearDown(self):
        result = self._outcome.result
        if any(test is self for test, _ in result.errors + result.failures):
            type(self).failed = True

    @classmethod
    def finish(cls):
        for stop in reversed(cls.cleanup):
            try:
                stop()
            except Exception as e:  # keep stopping the rest
                print(f"cleanup: {e}", file=sys.stderr)
        if cls.broker:
            cls.broker.stop()
        # Whatever happened, no log of any bridge shows a password.
        for name in os.listdir(cls.folder):
            if name.endswith(".log") and name.startswith("bridge"):
                with open(os.path.join(cls.folder, name), errors="replace") as f:
                    text = f.read()
                for password in PASSWORDS.values():
                    assert password not in text, f"{name} shows a password"
        if cls.failed:
            # What the bridges said, for the failure report; the folder stays.
            for name in sorted(os.listdir(cls.folder)):
                if name.startswith("bridge") and name.endswith(".log"):
                    with open(os.path.join(cls.folder, name), errors="replace") as f:
                        print(f"---- {name} (last lines) ----\n" + "".join(f.readlines()[-30:]), file=sys.stderr)
            print(f"logs and configurations kept in {cls.folder}", file=sys.stderr)
        elif os.environ.get("TAVOBRIDGE_KEEP") is None:
            shutil.rmtree(cls.folder, ignore_errors=True)

    @classmethod
    def emulator(cls, index, *options):
        e = Emulator(cls.folder, index, *options)
        cls.cleanup.append(e.stop)
        return e

    @classmethod
    def bridge(cls, text, name="bridge", args=()):
        b = Bridge(cls.folder, text, name, args)
        cls.cleanup.append(b.stop)
        return b

    @classmethod
    def subscriber(cls, user, topics, **kw):
        s = Subscriber(cls.broker, user, topics, **kw)
        cls.cleanup.append(s.close)
        return s


class BridgeOnBroker(Fixture):
    """Eight devices streaming at 1 kHz through one bridge at QoS 1."""
    DEVICES = 8

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.emulators = []
        devices = []
        for i in range(cls.DEVICES):
            # Axis 0 stands still at a known position, axis 1 ramps (tavosim
            # counts axes and inputs from 0, as the library does).
            e = cls.emulator(i, "--firmware", str(20000 + i), "--axis", "0=incr,still",
                             "--start", f"0={4096 * (i + 1)}", "--axis", "1=incr,ramp,40960")
            cls.emulators.append(e)
            devices.append(device(f"dev{i}", e.address, position_ms=100, io_ms=100, lcd_ms=50,
                                  commands=(i == 0),
                                  stream={"period_us": 1000, "batch_ms": 50, "batch_max": 100,
                                          "format": "json" if i == cls.DEVICES - 1 else "binary"}))
        cls.password = password_file(cls.folder, PASSWORDS["bridge"])
        cls.sub = cls.subscriber("viewer", [f"{PREFIX}/#"])
        cls.the_bridge = cls.bridge(config_text(cls.broker, devices, password_file=cls.password))
        for i in range(cls.DEVICES):
            cls.sub.wait_json(f"{PREFIX}/dev{i}/state", lambda s: s["state"] == "online")

    def test_state_is_retained_with_each_devices_identity(self):
        late = Subscriber(self.broker, "viewer", [f"{PREFIX}/+/state"])
        try:
            for i, e in enumerate(self.emulators):
                state = late.wait_json(f"{PREFIX}/dev{i}/state", lambda s: True)
                self.assertEqual(state["state"], "online")
                self.assertEqual(state["serial"], "12345678")
                self.assertEqual(int(state["firmware"]), 20000 + i)
                self.assertEqual(state["interface_version"], "1.4")
                self.assertEqual(state["address"], e.address)
                retained = [m for m in late.on(f"{PREFIX}/dev{i}/state") if m.retain]
                self.assertTrue(retained, "the state is not retained")
        finally:
            late.close()

    def test_position_io_and_lcd_follow_the_emulator(self):
        for i in range(self.DEVICES):
            p = self.sub.wait_json(f"{PREFIX}/dev{i}/position", lambda p: len(p["axes"]) == 3)
            self.assertEqual(p["axes"][0]["counts"], 4096 * (i + 1))
            self.assertEqual(p["axes"][0]["value"], float(i + 1))
        # The ramp of axis 1 (40960 counts/s) shows between two readings.
        first = self.sub.last_json(f"{PREFIX}/dev1/position")
        later = self.sub.wait_json(f"{PREFIX}/dev1/position", lambda p: p["time_ms"] >= first["time_ms"] + 300)
        rate = (later["axes"][1]["counts"] - first["axes"][1]["counts"]) / (later["time_ms"] - first["time_ms"]) * 1000
        self.assertAlmostEqual(rate, 40960, delta=40960 * 0.3)
        # An input level set on the emulator shows in io.
        self.emulators[2].command("input 2 1")
        self.sub.wait_json(f"{PREFIX}/dev2/io", lambda io: io["inputs"] == [0, 0, 1, 0])
        # The LCD shows axis 0's position of device 4 (5.0000 units).
        lcd = wait_until(lambda: self.sub.on(f"{PREFIX}/dev4/lcd"), 10, "the LCD text")
        self.assertIn("5.0000", lcd[-1].payload.decode())
        # Every message carries its sequence number, rising per device and topic.
        for topic in (f"{PREFIX}/dev3/position", f"{PREFIX}/dev3/io", f"{PREFIX}/dev3/state"):
            messages = self.sub.on(topic)
            seqs = [seq_of(m) for m in messages]
            self.assertTrue(seqs and None not in seqs, topic)
            self.assertEqual(seqs, sorted(set(seqs)), topic)
            bodies = [json.loads(m.payload)["seq"] for m in messages]
            self.assertEqual(seqs, bodies, topic)

    def test_streams_of_eight_devices_arrive_complete_and_in_order(self):
        def enough():
            return all(sum(len(b[1]) for b in batches(self.sub, f"dev{i}")[0]) >= 1500
                       for i in range(self.DEVICES))
        wait_until(enough, 20, "1.5 s of samples from every device")
        for i in range(self.DEVICES):
            got, dups = batches(self.sub, f"dev{i}")
            self.assertEqual(dups, 0)
            check_stream(self, got, 1500)
            # The timestamps advance by the period (1000 us) from sample to sample.
            samples = [s for b in got for s in b[1]]
            self.assertEqual(samples[-1][1][0][2] - samples[0][1][0][2], 1000 * (len(samples) - 1))
            # Axis 0 stands still at its start position in every sample.
            self.assertEqual({s[1][0][1] for s in samples}, {4096 * (i + 1)})
            state = self.sub.last_json(f"{PREFIX}/dev{i}/state")
            self.assertEqual((state["dropped_samples"], state["device_losses"]), (0, 0))

    def test_key_command_changes_the_lcd_and_is_answered(self):
        op = Operator(self.broker)
        try:
            before = self.emulators[0].frames(KEY_CODE)
            for key in ("clear", "7"):
                reply = op.reply(op.send("dev0", "key", json.dumps({"key": key})))
                self.assertTrue(reply["ok"], reply)
                self.assertEqual(reply["command"], "key")
            wait_until(lambda: [m for m in self.sub.on(f"{PREFIX}/dev0/lcd") if m.payload.decode().strip() == "7"],
                       10, "the LCD to show the key")
            self.assertEqual(self.emulators[0].frames(KEY_CODE), before + 2)
            # A valid output command reaches the device and shows in io.
            reply = op.reply(op.send("dev0", "output", json.dumps({"output": 2, "level": 1})))
            self.assertTrue(reply["ok"], reply)
            self.sub.wait_json(f"{PREFIX}/dev0/io", lambda io: io["outputs"][1] == 1)
            # Without a response topic the reply goes to the command's reply topic.
            self.assertTrue(op.reply(op.send("dev0", "key", '{"key": "clear"}',
                                             response_topic=f"{PREFIX}/dev0/cmd/key/reply"))["ok"])
        finally:
            op.close()

    def test_invalid_commands_are_refused_and_reach_no_device(self):
        op = Operator(self.broker)
        try:
            before = [self.emulators[0].frames(c) for c in COMMAND_CODES]
            cases = [
                ("key", '{"key": 21}', "no key"),
                ("key", '{"key": -1}', "no key"),
                ("key", '{"key": "banana"}', "no key name"),
                ("key", "enter", "JSON object"),
                ("key", '{"key": 5, "more": 1}', "JSON object"),
                ("output", '{"output": 0, "level": 1}', "1, 2, 3 or 4"),
                ("output", '{"output": 5, "level": 1}', "1, 2, 3 or 4"),
                ("output", '{"output": 1, "level": 2}', "0 or 1"),
                ("output", '{"output": "1", "level": 1}', "1, 2, 3 or 4"),
                ("reset", '{"now": true}', "empty payload"),
                ("explode", "{}", "no command"),
            ]
            for command, payload, text in cases:
                with self.subTest(command=command, payload=payload):
                    reply = op.reply(op.send("dev0", command, payload))
                    self.assertFalse(reply["ok"])
                    self.assertIn(text, reply["error"])
            # A response topic outside the command's own replies is refused.
            corr = op.send("dev0", "key", '{"key": 1}', response_topic=f"{PREFIX}/dev1/state")
            self.assertIn("response topic", op.reply(corr)["error"])
            # A retained command is refused (it would run again at every reconnection).
            corr = op.send("dev0", "reset", "", retain=True)
            self.assertIn("retained", op.reply(corr)["error"])
            op.replies.client.publish(f"{PREFIX}/dev0/cmd/reset", b"", qos=1, retain=True).wait_for_publish(10)
            self.assertEqual([self.emulators[0].frames(c) for c in COMMAND_CODES], before)
        finally:
            op.close()

    def test_a_client_without_the_right_cannot_operate_a_device(self):
        viewer = Operator(self.broker, user="viewer")
        op = Operator(self.broker)
        try:
            before = self.emulators[0].frames(KEY_CODE)
            denied = viewer.send("dev0", "key", '{"key": "3"}')
            # The operator's request comes after the viewer's was refused by
            # the broker; once it is answered the bridge has seen all before it.
            self.assertFalse(op.reply(op.send("dev0", "key", '{"key": 99}'))["ok"])
            self.assertFalse(viewer.has_reply(denied) or op.has_reply(denied))
            self.assertEqual(self.emulators[0].frames(KEY_CODE), before)
            # dev1 takes no commands (commands = false): an operator's key gets no
            # reply and reaches no device. Two of dev1's poll rounds after the
            # request (a waiting command would run before the next poll) show it.
            before1 = self.emulators[1].frames(KEY_CODE)
            ignored = op.send("dev1", "key", '{"key": "3"}')
            self.assertFalse(op.reply(op.send("dev0", "key", '{"key": 99}'))["ok"])
            sent_ms = time.time() * 1000
            self.sub.wait_json(f"{PREFIX}/dev1/position", lambda p: p["time_ms"] > sent_ms + 250, 10)
            self.assertFalse(op.has_reply(ignored))
            self.assertEqual(self.emulators[1].frames(KEY_CODE), before1)
        finally:
            viewer.close()
            op.close()


class BridgeFaults(Fixture):
    """The broker restarted during a stream, an emulator killed and restarted."""
    QUEUE = 400

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.a = cls.emulator(1)
        cls.b = cls.emulator(2)
        stream = {"period_us": 1000, "batch_ms": 50, "batch_max": 50, "queue_samples": cls.QUEUE}
        cls.password = password_file(cls.folder, PASSWORDS["bridge"])
        cls.the_bridge = cls.bridge(config_text(cls.broker, [
            device("a", cls.a.address, stream=stream, position_ms=0, io_ms=0, lcd_ms=0),
            device("b", cls.b.address, stream=stream, position_ms=0, io_ms=0, lcd_ms=200, commands=True),
        ], password_file=cls.password))
        # A persistent session, so that the broker keeps what comes while this client reconnects.
        cls.sub = cls.subscriber("viewer", [f"{PREFIX}/#"], client_id=f"faults-{os.getpid()}", persistent=True)
        for name in ("a", "b"):
            cls.sub.wait_json(f"{PREFIX}/{name}/state", lambda s: s["state"] == "online")

    def test_1_broker_restart_queues_up_to_the_bound_and_counts_the_rest(self):
        wait_until(lambda: len(batches(self.sub, "a")[0]) >= 5, 10, "the stream of a")
        self.broker.stop()
        wait_until(lambda: "sample queue is full" in self.the_bridge.output(), 10,
                   "the bridge to fill its queue")
        restarted_at = len(self.sub.on(f"{PREFIX}/a/samples"))
        self.broker.start()
        state = self.sub.wait_json(f"{PREFIX}/a/state", lambda s: s.get("dropped_samples", 0) > 0, 15,
                                   "the drop count in a's state")
        wait_until(lambda: len(self.sub.on(f"{PREFIX}/a/samples")) >= restarted_at + 20, 15,
                   "the stream of a after the restart")
        got, _ = batches(self.sub, "a")
        samples = [s for b in got for s in b[1]]
        triggers = sorted(s[0] for s in samples)
        expected = triggers[-1] - triggers[0] + 1
        missing = expected - len(set(triggers))
        dropped = self.sub.last_json(f"{PREFIX}/a/state")["dropped_samples"]
        self.assertGreater(dropped, 0)
        self.assertEqual(missing, dropped, "samples were lost without being counted")
        self.assertGreaterEqual(dropped, state["dropped_samples"])
        # What was lost is one run of whole batches: a gap in the sequence numbers.
        seqs = sorted(b[0] for b in got)
        gaps = [(x, y) for x, y in zip(seqs, seqs[1:]) if y != x + 1]
        self.assertEqual(len(gaps), 1, gaps)
        # The queue delivered its bound: batches from before the gap that came after the restart.
        queued = self.queued_after_restart(restarted_at, gaps[0][0])
        self.assertGreaterEqual(queued, self.QUEUE - 50)
        self.assertLessEqual(queued, self.QUEUE + 64 * 50)

    def queued_after_restart(self, index, last_before_gap):
        """Samples of batches from before the gap that arrived after the restart."""
        seen = set()
        total = 0
        for m in self.sub.on(f"{PREFIX}/a/samples")[index:]:
            seq = seq_of(m)
            if seq <= last_before_gap and seq not in seen:
                seen.add(seq)
                total += json.loads(m.payload)["count"] if m.payload[:1] == b"{" else \
                    int.from_bytes(m.payload[16:20], "little")
        return total

    def test_2_emulator_killed_and_restarted(self):
        wait_until(lambda: len(batches(self.sub, "b")[0]) >= 3, 10, "the stream of b")
        mark = self.sub.mark()
        self.b.kill()
        # The bridge's own report (the broker's last will has no "seq").
        off = self.sub.wait_json(f"{PREFIX}/b/state", lambda s: s["state"] == "offline" and "seq" in s, 10,
                                 "b offline", after=mark)
        self.assertTrue(off["reason"])
        before = max(b[0] for b in batches(self.sub, "b")[0])
        self.b.start()
        on = self.sub.wait_json(f"{PREFIX}/b/state", lambda s: s["state"] == "online" and s["reconnects"] >= 1,
                                15, "b online again", after=mark)
        self.assertGreater(on["seq"], off["seq"])
        wait_until(lambda: sum(len(x[1]) for x in batches(self.sub, "b")[0] if x[0] > before) >= 300, 15,
                   "b's stream to resume")
        resumed = [x for x in batches(self.sub, "b")[0] if x[0] > before]
        check_stream(self, resumed, 300)

    def test_2b_reset_command_restarts_the_device_and_the_bridge_reconnects(self):
        op = Operator(self.broker)
        try:
            online = self.sub.wait_json(f"{PREFIX}/b/state", lambda s: s["state"] == "online" and "seq" in s, 15)
            mark = self.sub.mark()
            resets = self.b.frames(RESET_CODE)
            reply = op.reply(op.send("b", "reset", ""))
            self.assertTrue(reply["ok"], reply)
            self.assertEqual(self.b.frames(RESET_CODE), resets + 1)
            off = self.sub.wait_json(f"{PREFIX}/b/state", lambda s: s["state"] == "offline" and "seq" in s, 10,
                                     "b offline after the reset", after=mark)
            self.assertEqual(off["reason"], "reset by a command")
            self.sub.wait_json(f"{PREFIX}/b/state",
                               lambda s: s["state"] == "online" and s["reconnects"] == online["reconnects"] + 1,
                               15, "b online after the reset", after=mark)
        finally:
            op.close()

    def test_3_last_will_marks_devices_offline_when_the_bridge_dies(self):
        mark = self.sub.mark()
        self.the_bridge.process.kill()
        self.the_bridge.process.wait(10)
        for name in ("a", "b"):
            will = self.sub.wait_json(f"{PREFIX}/{name}/state", lambda s: s["state"] == "offline" and "seq" not in s,
                                      10, f"the last will of {name}", after=mark)
            self.assertIn("broker connection", will["reason"])


class BridgeStartup(Fixture):
    """Configuration checks, credentials and TLS."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.dev = cls.emulator(3)
        cls.good = password_file(cls.folder, PASSWORDS["bridge"])
        cls.sub = cls.subscriber("viewer", [f"{PREFIX}/#"])

    def config(self, stream=None, **kw):
        kw.setdefault("password_file", self.good)
        return config_text(self.broker, [device("s", self.dev.address, stream=stream, position_ms=0, io_ms=0)], **kw)

    def run_bridge(self, text, args=(), timeout=20):
        path = os.path.join(self.folder, "check.toml")
        with open(path, "w") as f:
            f.write(text)
        r = subprocess.run([BRIDGE, "--config", path, *args], capture_output=True, text=True, timeout=timeout)
        for password in PASSWORDS.values():
            self.assertNotIn(password, r.stdout + r.stderr)
        return r

    def test_bad_configurations_are_refused_with_status_2(self):
        loose = password_file(self.folder, PASSWORDS["bridge"], "loose")
        os.chmod(loose, 0o644)
        base = self.config()
        cases = [
            ("syntax", base + "\n[broker\n", ":"),
            ("unknown key", base.replace("[broker]\n", "[broker]\nprot = 1\n"), "unknown key 'prot'"),
            ("port", base.replace(f"port = {self.broker.port}", "port = 70000"), "1 to 65535"),
            ("no broker", base.replace("[broker]", "[brokers]"), "[broker] table is missing"),
            ("no device", self.config().split("[[device]]")[0], "no device"),
            ("two names", base + device("s", "127.0.0.99"), "used twice"),
            ("bad name", base.replace('name = "s"', 'name = "a/b"'), "must be 1 to 64"),
            ("bad trigger", base + device("t", "127.0.0.98", stream={"trigger": "often"}), "\"timer\", \"external\" or \"software\""),
            ("period", base + device("t", "127.0.0.98", stream={"period_us": 5}), "10 to 10000000"),
            ("open password", self.config(password_file=loose), "chmod 600"),
            ("no password file", self.config(password_file=self.folder + "/none"), "cannot read the password file"),
            ("password without user", self.config(user=""), "broker.user"),
        ]
        for name, text, message in cases:
            for args in (["--check-config"], []):
                with self.subTest(case=name, args=args):
                    r = self.run_bridge(text, args)
                    self.assertEqual(r.returncode, 2, r.stderr)
                    self.assertIn(message, r.stderr)
                    self.assertTrue(r.stderr.startswith("<3>"), r.stderr)
        self.assertEqual(self.run_bridge(base, ["--no-such-option"]).returncode, 2)

    def test_check_config_accepts_a_good_file_and_shows_no_password(self):
        r = self.run_bridge(self.config(), ["--check-config"])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("is good", r.stdout)
        self.assertIn("password from", r.stdout)
        # The example configuration is valid once its files exist.
        with open(os.environ["TAVOBRIDGE_EXAMPLE"]) as f:
            example = f.read().replace("/etc/tavobridge/password", self.good)
        example = example.replace("/etc/tavobridge/broker-ca.crt", self.broker.ca)
        r = self.run_bridge(example, ["--check-config"])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("press1 at 192.168.10.21", r.stdout)

    def test_wrong_password_ends_with_status_3(self):
        wrong = password_file(self.folder, "not-the-password", "wrong")
        r = self.run_bridge(self.config(password_file=wrong))
        self.assertEqual(r.returncode, 3, r.stderr)
        self.assertIn("refused", r.stderr)
        self.assertNotIn("not-the-password", r.stderr)

    def test_tls_verified_against_the_test_ca(self):
        mark = self.sub.mark()
        # A queue of 0 samples: batches go straight out while the broker is there.
        b = self.bridge(self.config(port=self.broker.tls_port, tls=self.broker.ca,
                                    stream={"period_us": 10000, "format": "json", "queue_samples": 0}),
                        name="bridge-tls")
        self.sub.wait_json(f"{PREFIX}/s/state", lambda s: s["state"] == "online", 15, "the state over TLS",
                           after=mark)
        self.sub.wait_json(f"{PREFIX}/s/samples", lambda s: s["count"] > 0, 15, "samples over TLS", after=mark)
        mark = self.sub.mark()
        self.assertEqual(b.stop(), 0)
        stopped = self.sub.wait_json(f"{PREFIX}/s/state", lambda s: s["state"] == "offline", 10, after=mark)
        self.assertEqual(stopped["reason"], "the bridge stopped")
        self.assertIn("TLS verified against", b.output())

    def test_tls_refuses_a_broker_signed_by_another_ca(self):
        r = self.run_bridge(self.config(port=self.broker.rogue_port, tls=self.broker.ca))
        self.assertEqual(r.returncode, 4, r.stderr)
        self.assertIn("certificate", r.stderr)
        # Only the explicit key switches the check off, and the bridge says so.
        mark = self.sub.mark()
        b = self.bridge(self.config(port=self.broker.rogue_port, tls=self.broker.ca,
                                    extra_broker="tls_insecure_skip_certificate_verification = true\n"),
                        name="bridge-insecure")
        self.sub.wait_json(f"{PREFIX}/s/state", lambda s: s["state"] == "online", 15, "the state without verification",
                           after=mark)
        self.assertEqual(b.stop(), 0)
        self.assertIn("<4>TLS certificate verification of the broker is OFF", b.output())


if __name__ == "__main__":
    unittest.main(verbosity=2)
