"""A servant's results that are damaged after it has finished, before its master reads them, are refused with a
message that names the damaged file; results that are not damaged are those of the run without servants."""

import os
import signal
import struct
import time
import unittest
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

from example_run import ExampleRun, output_of, wait_for
from header_array import read_file
from servant_runs import children_of, values, with_servants
from time_limits import RUN

DIRECTORY = "tariff_cut-ms3"


def flip_byte(name, fraction):
    def damage(directory):
        path = directory / name
        data = bytearray(path.read_bytes())
        data[int(len(data) * fraction)] ^= 0x10
        path.write_bytes(bytes(data))
    return damage


def scale_reals(directory):
    """Twenty of the servant's results times 1.5, in place: the file still reads as a sound one."""
    path = directory / "servant-output"
    data = bytearray(path.read_bytes())
    start = data.index(b"MSTS")
    chosen = sorted({value for value in read_file(path)["MSTS"].values if value != 0.0}, key=abs)[-20:]
    assert len(chosen) == 20, "the servant's results have twenty different values"
    for value in chosen:
        at = data.index(struct.pack("<f", value), start)
        data[at:at + 4] = struct.pack("<f", value * 1.5)
    path.write_bytes(bytes(data))


def state_of(pid):
    """The state letter of the process ('Z' once it has ended and waits for its parent); None when gone."""
    try:
        return Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0]
    except (OSError, IndexError):
        return None


class DamagedServantResults(unittest.TestCase):
    CASES = [
        # what, damage done between the servant's end and the master's read, damaged file, status of the run
        ("a byte at 40% of the Slave Output file", flip_byte("servant-output", 0.4), "servant-output",
         "E-Damaged Slave Output file"),
        ("a byte at 80% of the Slave Output file", flip_byte("servant-output", 0.8), "servant-output",
         "E-Damaged Slave Output file"),
        ("twenty reals of the Slave Output file times 1.5", scale_reals, "servant-output",
         "E-Damaged Slave Output file"),
        ("a byte of the Solution file", flip_byte("servant-output.sl4", 0.5), "servant-output.sl4",
         "E-Damaged servant Solution file"),
        ("a byte of the Checksums file", flip_byte("servant-checksums.ms0", 0.5), "servant-checksums.ms0",
         "E-Damaged servant Checksums file"),
        ("no damage", None, None, None),
    ]

    def run_with_damage(self, example, damage):
        """The master is stopped while its servant works, so that it cannot read the servant's results before
        they are damaged: it reads them only once it has collected the servant's exit status."""
        with_servants(example, 1, steps="2 4 6")
        master, output = example.start()
        try:
            directory = example.directory / DIRECTORY
            wait_for((directory / "servant-running.ms0").exists, master, "the servant was running")
            os.kill(master.pid, signal.SIGSTOP)
            servants = children_of(master.pid)
            self.assertEqual(len(servants), 1, "the servant did not start")
            deadline = time.monotonic() + RUN
            while state_of(servants[0]) != "Z":
                self.assertIsNotNone(state_of(servants[0]), "the servant was collected by a stopped master")
                self.assertLess(time.monotonic(), deadline, "the servant did not end")
                time.sleep(0.01)
            self.assertTrue((directory / "servant-finished.ms0").exists())
            if damage:
                damage(directory)
            os.kill(master.pid, signal.SIGCONT)
            return master.wait(timeout=RUN), output_of(master, output)
        finally:
            master.kill()
            master.wait()
            output.close()

    def test_damaged_servant_results_are_refused(self):
        examples = {what: ExampleRun(self) for what, *_ in self.CASES}
        alone = ExampleRun(self)
        with_servants(alone, 0, steps="2 4 6")
        with ThreadPoolExecutor(len(self.CASES) + 1) as pool:
            without = pool.submit(alone.run, "tariff_cut.cmf", ["-likeserv1"])
            seen = {what: pool.submit(self.run_with_damage, examples[what], damage)
                    for what, damage, *_ in self.CASES}
        self.assertEqual(without.result().returncode, 0, without.result().stdout[-3000:])
        for what, _, name, failure in self.CASES:
            with self.subTest(what):
                code, output = seen[what].result()
                directory = examples[what].directory
                self.assertFalse("internal program error" in output, output[-3000:])
                self.assertFalse((directory / DIRECTORY).exists())
                if failure is None:
                    self.assertEqual(code, 0, output[-3000:])
                    for result in ["tariff_cut.sl4", "tariff_cut-updated.har"]:
                        self.assertEqual(values(directory / result), values(alone.directory / result), result)
                    continue
                self.assertEqual(code, 1, output[-3000:])
                self.assertIn(f'{DIRECTORY}/{name}"', output)
                self.assertIn("is not as its servant wrote it, so its results are not used.", output)
                self.assertIn(f"({failure})", output)
                self.assertIn("(The program terminated with an error.)", output)
                self.assertFalse((directory / "tariff_cut.sl4").exists())


if __name__ == "__main__":
    unittest.main()
