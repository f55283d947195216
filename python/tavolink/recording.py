"""Recording a stream into a CSV file, with the loss of samples counted.

The file has the same layout as the command-line tool's recordings: comment
lines ("# ") that say what it is, the header line, one line of integers per
sample, and comment lines with the losses at the end."""

from __future__ import annotations

import datetime
from typing import NamedTuple

#: Bits of the device's trigger counter: it wraps from 65535 to 0.
TRIGGER_COUNTER_BITS = 16
#: Gaps and overflows kept by a LossCounter for the report; more are counted.
KEPT_EVENTS = 1000


def _columns() -> list[tuple[str, str]]:
    columns = [("trigger", "trigger counter (16 bits, wraps)")]
    for a in range(3):
        columns += [("status%d" % a, "status word of axis %d" % a),
                    ("position%d" % a, "counts (4096 = 1 unit)"),
                    ("timestamp%d" % a, "timestamp ticks"),
                    ("analogue%d" % a, "signal A in bits 0-15, B in bits 16-31")]
    return columns


#: The columns of a recording, (name, unit) each, in the order of the values.
COLUMNS: list[tuple[str, str]] = _columns()


class Gap(NamedTuple):
    """Samples missing between two received ones."""
    at_sample: int
    """The number of samples received before the gap."""
    last_trigger: int
    next_trigger: int
    lost: int


class Overflow(NamedTuple):
    """A loss that the library noticed in its FIFO (samples read too late)."""
    at_sample: int
    last_trigger: int


class LossCounter:
    """Counts the samples that a stream lost: gaps in the trigger counter
    (which wraps) and the FIFO overflows that the library reports. A step
    back (a restarted counter or a late datagram) and a repeated counter are
    counted apart, not as losses."""

    def __init__(self, counter_bits: int = TRIGGER_COUNTER_BITS) -> None:
        self.mask = (1 << counter_bits) - 1
        self.samples = self.lost = self.gaps = self.overflows = 0
        self.repeated = self.backwards = 0
        self.gap_list: list[Gap] = []
        self.overflow_list: list[Overflow] = []
        self._last: int | None = None

    def sample(self, trigger: int) -> None:
        """Takes the trigger counter of the next received sample."""
        trigger &= self.mask
        if self._last is not None:
            step = (trigger - self._last) & self.mask  # 1 is the next sample
            if step == 0:
                self.repeated += 1
            elif step > self.mask // 2 + 1:
                self.backwards += 1
            elif step > 1:
                self.gaps += 1
                self.lost += step - 1
                if len(self.gap_list) < KEPT_EVENTS:
                    self.gap_list.append(Gap(self.samples, self._last, trigger, step - 1))
        self._last = trigger
        self.samples += 1

    def overflow(self) -> None:
        """Notes that the library reported a FIFO overflow after the samples
        taken so far."""
        self.overflows += 1
        if len(self.overflow_list) < KEPT_EVENTS:
            self.overflow_list.append(Overflow(self.samples, self._last or 0))

    def lossy(self) -> bool:
        """Whether any sample was lost."""
        return self.lost > 0 or self.overflows > 0

    def summary(self) -> str:
        """One line: the totals."""
        text = "%d samples, %d lost in %d %s, %d %s" % (
            self.samples, self.lost, self.gaps, "gap" if self.gaps == 1 else "gaps",
            self.overflows, "FIFO overflow" if self.overflows == 1 else "FIFO overflows")
        if self.repeated:
            text += ", %d repeated" % self.repeated
        if self.backwards:
            text += ", %d out of order" % self.backwards
        return text


def iso_time(moment: datetime.datetime) -> str:
    """A UTC time as ISO 8601 with milliseconds, "2026-01-02T03:04:05.678Z"."""
    utc = moment.astimezone(datetime.timezone.utc)
    return utc.strftime("%Y-%m-%dT%H:%M:%S.") + "%03dZ" % (utc.microsecond // 1000)


def header_lines(writer: str, device: str, serial: str, firmware: str,
                 interface_version: tuple[int, int], trigger_period_us: int,
                 start: datetime.datetime) -> list[str]:
    """The comment lines and the header line that open a recording."""
    lines = ["# stream recording by %s" % writer, "# device: %s" % device,
             "# serial: %s" % serial, "# firmware: %s" % firmware,
             "# interface version: %d.%d" % interface_version,
             "# trigger period: %d us" % trigger_period_us, "# start: %s" % iso_time(start),
             "# columns:"]
    lines += ["#   %s: %s" % column for column in COLUMNS]
    lines.append(",".join(name for name, _ in COLUMNS))
    return lines


def footer_lines(losses: LossCounter) -> list[str]:
    """The comment lines that end a recording: the losses."""
    lines = ["# end: %s" % losses.summary()]
    lines += ["# gap: %d lost after sample %d (trigger %d to %d)"
              % (g.lost, g.at_sample, g.last_trigger, g.next_trigger) for g in losses.gap_list]
    lines += ["# FIFO overflow: after sample %d (trigger %d)" % (o.at_sample, o.last_trigger)
              for o in losses.overflow_list]
    return lines
