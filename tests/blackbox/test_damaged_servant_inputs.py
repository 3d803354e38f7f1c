"""The files that a master writes for its servant's job, damaged while the servant runs, end the run with a
message that names the damaged file; a job whose files are not damaged gives the results of the run without
servants."""

import unittest
from concurrent.futures import ThreadPoolExecutor

from example_run import ExampleRun, output_of, wait_for
from servant_runs import values, with_servants
from time_limits import RUN

DIRECTORY = "tariff_cut-ms3"
STEPS = "2 4 60"


def flip_byte(name, fraction):
    def damage(directory):
        path = directory / name
        data = bytearray(path.read_bytes())
        data[int(len(data) * fraction)] ^= 0x01
        path.write_bytes(bytes(data))
    return damage


def replace_text(name, old, new):
    def damage(directory):
        path = directory / name
        text = path.read_text()
        assert old in text, (name, old)
        path.write_text(text.replace(old, new, 1))
    return damage


class DamagedServantInputs(unittest.TestCase):
    CASES = [
        # what, damage done as the servant starts, damaged file, what the master calls it
        ("a bit at 60% of the Slave Job file", flip_byte("servant-job.ms0", 0.6), "servant-job.ms0",
         "Slave Job file"),
        ("a bit at 95% of the Slave Job file", flip_byte("servant-job.ms0", 0.95), "servant-job.ms0",
         "Slave Job file"),
        ("a bit of the Slave Set file", flip_byte("servant-set.ms0", 0.5), "servant-set.ms0", "Slave Set file"),
        ("a shock of the Command file", replace_text("servant-cmf.cmf", "= -1 ;", "= -2 ;"), "servant-cmf.cmf",
         "Command file"),
        ("a bit of the Auxiliary Table file", flip_byte("servant-xt.axt", 0.5), "servant-xt.axt",
         "Auxiliary Table file"),
        ("a bit of the Inputs file", flip_byte("servant-inputs.ms0", 0.5), "servant-inputs.ms0", "Inputs file"),
        ("no damage", None, None, None),
    ]

    def run_with_damage(self, example, damage):
        """The damage comes as soon as the servant has started: before its job is done, which takes long enough."""
        with_servants(example, 1, steps=STEPS)
        master, output = example.start()
        try:
            wait_for((example.directory / DIRECTORY / "servant-running.ms0").exists, master, "the servant started")
            if damage:
                damage(example.directory / DIRECTORY)
            return master.wait(timeout=RUN), output_of(master, output)
        finally:
            master.kill()
            master.wait()
            output.close()

    def test_damaged_servant_inputs_are_refused(self):
        examples = {what: ExampleRun(self) for what, *_ in self.CASES}
        alone = ExampleRun(self)
        with_servants(alone, 0, steps=STEPS)
        with ThreadPoolExecutor(len(self.CASES) + 1) as pool:
            without = pool.submit(alone.run, "tariff_cut.cmf", ["-likeserv1"])
            seen = {what: pool.submit(self.run_with_damage, examples[what], damage)
                    for what, damage, *_ in self.CASES}
        self.assertEqual(without.result().returncode, 0, without.result().stdout[-3000:])
        for what, _, name, described in self.CASES:
            with self.subTest(what):
                code, output = seen[what].result()
                directory = examples[what].directory
                self.assertNotIn("internal program error", output, output[-3000:])
                self.assertFalse((directory / DIRECTORY).exists())
                if described is None:
                    self.assertEqual(code, 0, output[-3000:])
                    for result in ["tariff_cut.sl4", "tariff_cut-updated.har"]:
                        self.assertEqual(values(directory / result), values(alone.directory / result), result)
                    continue
                self.assertEqual(code, 1, output[-3000:])
                self.assertIn(f"The {described} of the servant of multi-step calculation 3,", output)
                self.assertIn(f'{DIRECTORY}/{name}",\n    is not as the master wrote it', output)
                self.assertIn("(E-Damaged servant input file)", output)
                self.assertIn("(The program terminated with an error.)", output)
                self.assertFalse((directory / "tariff_cut.sl4").exists())


if __name__ == "__main__":
    unittest.main()
