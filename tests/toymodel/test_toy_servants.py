"""Servants in a simulation with complementarities: besides their results they return their copies of the
updated values that the states of the complementarities need, so the master must end with the Solution file,
the SLC file and the updated data of the run without servants."""

import unittest

from servant_runs import values
from toy_run import ToyRun

# The food quota comes to bind (see test_toy_model.py).
SIMULATION = 'method = gragg ;\nsteps = 2 4 6 ;\nexogenous p f ;\nrest endogenous ;\nshock f("food") = 20 ;\n'


class ToyServants(unittest.TestCase):
    def test_two_servants_give_the_files_of_the_run_without_them(self):
        alone, master = ToyRun(self), ToyRun(self)
        alone.succeed(SIMULATION)
        output = master.succeed(SIMULATION + "servants = 2 ;\n").stdout
        for k in (2, 3):
            self.assertIn(f"[Servant to do multi-step calculation {k} started", output)
        self.assertIn("State change from 2 to 3 during this step.", output)
        for result in ("sim.sl4", "sim.slc", "sim-updated.har"):
            with_them, without = values(master.directory / result), values(alone.directory / result)
            self.assertEqual(with_them.keys(), without.keys(), result)
            for name in without:
                self.assertEqual(with_them[name], without[name], f"{result} {name}")


if __name__ == "__main__":
    unittest.main()
