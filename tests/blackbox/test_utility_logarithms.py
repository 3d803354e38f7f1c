"""The logarithms of the utility equation on data that an update has made impossible: a huge growth of a region's
population turns the utilities of the uses of its income negative after the first step, and the second step stops
at the first block that takes such a logarithm, with the Arithmetic error report of that block."""

import unittest

from example_run import ExampleRun

# A growth of 2000% in two Euler steps: the first step leaves each utility of region 2 far below zero.
SHOCKS = 'shock pop("region2") = 2000 ;\nshock {parameter}("region2") = 1 ;\n'


def command_file(example, parameter):
    """The tariff cut as two Euler steps, with the population shock and a shock of one distribution parameter,
    which makes the blocks of that parameter be built (those of an exogenous variable that is not shocked are
    not)."""
    text = (example.directory / "tariff_cut.cmf").read_text()
    text = text.replace("method = gragg ;\nsteps = 2 4 6 ;", "method = euler ;\nsteps = 2 ;")
    text = text.replace('shock t_import_src("good1","region1","region2") = -1 ;\n', SHOCKS.format(parameter=parameter))
    name = f"utility_{parameter}.cmf"
    (example.directory / name).write_text(text)
    return name


class UtilityLogarithms(unittest.TestCase):
    def test_a_negative_utility_stops_the_second_step_at_the_block_of_its_logarithm(self):
        # Each distribution parameter and the block of UTILITY that weights it by the logarithm of a utility. The
        # three utilities are all negative after the first step, so each run names the block of the parameter
        # that it shocks: the blocks before it are only stepped over.
        cases = [("dppriv", "S00657", "UTILPRIV", "DPARPRIV"),
                 ("dpgov", "S00658", "UTILGOV", "DPARGOV"),
                 ("dpsave", "S00659", "UTILSAVE", "DPARSAVE")]
        example = ExampleRun(self)
        for parameter, routine, utility, weight in cases:
            with self.subTest(parameter=parameter):
                name = command_file(example, parameter)
                result = example.run(name)
                output = result.stdout
                self.assertEqual(result.returncode, 1, output[-3000:])
                report = output.find("Arithmetic error report")
                self.assertGreater(report, output.find("Beginning pass number 2 of 2-pass calculation."))
                expected = [f'%% Error doing submatrix for variable "{parameter}",\n      in equation "UTILITY".',
                            "Attempt to take LOGE of zero or of a negative number.\n     This occurred first when:",
                            "value of LOGE argument is -",
                            '(There is 1 active index)\n     index "r" from set "REGIONS", value "region2" '
                            "(element 2)",
                            f"-{{LOGE[{utility}(r)] * {weight}(r)}}",
                            "   (E-loge of zero or of a negative number)\n"
                            f"   (ERROR RETURN FROM ROUTINE: {routine})\n"
                            "   (ERROR RETURN FROM ROUTINE: M00016)\n"]
                self.assertEqual([text for text in expected if text not in output[report:]], [], output[-3000:])
                self.assertEqual(output.count("Arithmetic error report\n"), 1)
                self.assertFalse((example.directory / name.replace(".cmf", ".slc")).exists())


if __name__ == "__main__":
    unittest.main()
