"""Extra statements of a Command file in a run of the shipped model."""

import re
import unittest

from database_files import Database
from example_run import ExampleRun
from header_array import Strings, integers, read_file, write_file


class ExtraStatements(unittest.TestCase):
    def run_with(self, extra):
        example = ExampleRun(self)
        text = (example.directory / "coefficients.cmf").read_text() + extra
        (example.directory / "extra.cmf").write_text(text)
        return example, example.run("extra.cmf")

    def test_an_extra_set_is_built_in_the_run(self):
        example, result = self.run_with("xset EXTRA #an extra set# (e1 - e3, f) ;\n")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        self.assertIn('[Finished checking "extra" statements on the Command file.]', result.stdout)
        column = {name: header.values for name, header in read_file(example.directory / "extra.cvl").items()}
        names = [name.strip() for name in column["STNM"]]
        self.assertEqual(names[-1], "EXTRA")
        start, size = column["ELAD"][-1], column["SSZ"][-1]
        self.assertEqual([e.strip() for e in column["STEL"][start - 1:start - 1 + size]], ["e1", "e2", "e3", "f"])
        self.assertNotIn("extra.exs", example.files())
        self.assertNotIn("extra.inx", example.files())

    def test_more_than_a_hundred_extra_sets_have_room(self):
        # Each extra statement takes a statement group of its own, beyond the hundred groups kept spare.
        example, result = self.run_with("".join(f"xset MANY{k} (m{k}) ;\n" for k in range(1, 121)))
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        self.assertNotIn("Parameter problem", result.stdout)
        column = {name: header.values for name, header in read_file(example.directory / "extra.cvl").items()}
        names = [name.strip() for name in column["STNM"]]
        self.assertEqual(names[-120:], [f"MANY{k}" for k in range(1, 121)])

    def test_the_table_sizes_count_the_files_that_extra_statements_add(self):
        example, result = self.run_with('xfile (new) copy "copy.har" ;\n'
                                        'xfile (new) other "other.har" ;\n'
                                        'debug options = 81 ;\n')
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        sizes = re.search(r"\[NUMST=\d+, MMNST=\d+\].*?\[NUMTR=\d+, MMNTR=\d+\]", result.stdout, re.S)
        self.assertIsNotNone(sizes, result.stdout[-3000:])
        line = re.sub(r"\s*\n\s*", "", sizes[0])
        self.assertRegex(line, r"\[NUMFL=5, MMNFL=\d+\]")
        self.assertRegex(line, r"^\[NUMST=\d+, MMNST=\d+\] \[NUMSS=\d+, MMNSS=\d+\] \[NUMIG=\d+, MMNIG=\d+\]")

    def test_the_work_files_are_gone_after_a_run_without_extra_statements(self):
        # They are made for every Command file, and the run deletes them at its end.
        example, result = self.run_with("")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        self.assertIn('[Finished checking "extra" statements on the Command file.]', result.stdout)
        self.assertNotIn("extra.exs", example.files())
        self.assertNotIn("extra.inx", example.files())

    def test_an_extra_transfer_copies_its_header(self):
        example, result = self.run_with('xfile (new) copy "copy.har" ;\n'
                                        'xtransfer "VDGA" from file DATA to file copy ;\n')
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        self.assertIn("Transferring \"VDGA\" from file 'DATA' to file 'copy'", result.stdout)
        copy = read_file(example.directory / "copy.har")
        data = read_file(example.directory / "data.har")
        self.assertEqual([name for name in copy if not name.startswith("XX")], ["VDGA"])
        self.assertEqual(copy["VDGA"].values, data["VDGA"].values)

    def test_extra_writes_and_displays_take_effect(self):
        example, result = self.run_with('xfile (new) out "out.har" ;\n'
                                        'xwrite VDGA to file out header "VDGA" longname "copy of VDGA" ;\n'
                                        'xwrite (set) REGIONS to file out header "SREG" ;\n'
                                        'xdisplay VDGA #shown# ;\n')
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        out = read_file(example.directory / "out.har")
        data = read_file(example.directory / "data.har")
        self.assertEqual([name for name in out if not name.startswith("XX")], ["VDGA", "SREG"])
        self.assertEqual(out["VDGA"].values, data["VDGA"].values)
        self.assertEqual(out["VDGA"].long_name, "copy of VDGA")
        self.assertEqual([name.strip() for name in out["SREG"].values], Database(example.directory).elements["REGIONS"])
        self.assertIn("VDGA", (example.directory / "extra.dis").read_text())

    def test_all_sets_are_written_to_a_file(self):
        example, result = self.run_with('xfile (new) out "out.har" ;\nxwrite (allsets) to file out ;\n')
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        self.assertIn("(Writing all sets with known elements.)", result.stdout)
        out = read_file(example.directory / "out.har")
        elements = Database(example.directory).elements
        written = [[name.strip() for name in header.values] for name, header in out.items() if not name.startswith("XX")]
        self.assertIn(elements["REGIONS"], written)
        self.assertIn(elements["GOODS"], written)

    def test_all_sets_go_only_to_a_header_array_file(self):
        # The statement is refused when it is checked, not as an internal error once it is entered.
        cases = [
            ("xwrite (allsets) to terminal ;\n", "Header Array file required here."),
            ('xfile (new, text) t "t.txt" ;\nxwrite (allsets) to file t ;\n', "Header Array file expected."),
            ('xfile (new, gams) g "g.gms" ;\nxwrite (allsets) to file g ;\n', "Header Array file expected."),
        ]
        for extra, message in cases:
            with self.subTest(extra=extra):
                example, result = self.run_with(extra)
                self.assertEqual(result.returncode, 1, result.stdout[-3000:])
                self.assertIn(message, result.stdout)
                self.assertNotIn("internal program error", result.stdout)

    def test_a_part_of_a_coefficient_is_written_and_displayed(self):
        example = ExampleRun(self)
        elements = Database(example.directory).elements
        good, other, region = elements["GOODS"][-1], elements["GOODS"][0], elements["REGIONS"][-1]
        text = (example.directory / "coefficients.cmf").read_text() + (
            'xfile (new) out "out.har" ;\n'
            'xfile (new, gams) g "part.gms" ;\n'
            'xfile (new, gams) g2 "parts.gms" ;\n'
            'xwrite VDGA to file g ;\n'
            f'xwrite VDGA("{good}","{region}") to file g2 ;\n'
            f'xwrite VDGA("{other}","{region}") to file g2 ;\n'
            f'xwrite (all,r,REGIONS) VDGA("{good}",r) to file out header "VDG1" ;\n'
            f'xwrite VDGA("{other}","{region}") to file out header "VD21" ;\n'
            f'xdisplay (all,g,GOODS) VDGA(g,"{region}") #one region# ;\n')
        (example.directory / "extra.cmf").write_text(text)
        result = example.run("extra.cmf")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        out = read_file(example.directory / "out.har")
        data = read_file(example.directory / "data.har")["VDGA"]
        goods, regions = elements["GOODS"], elements["REGIONS"]

        def vdga(g, r):  # the first argument runs fastest
            return data.values[goods.index(g) + len(goods) * regions.index(r)]

        self.assertEqual(out["VDG1"].sizes[:2], (1, len(regions)))
        self.assertEqual(out["VDG1"].values, [vdga(good, r) for r in regions])
        self.assertEqual(out["VD21"].values, [vdga(other, region)])
        gams = (example.directory / "part.gms").read_text().splitlines()
        self.assertTrue(any(line.startswith("PARAMETER VDGA(GOODS,REGIONS)") for line in gams), gams)
        self.assertEqual(len([line for line in gams if line.startswith('"')]), len(goods) * len(regions))
        # A write to a GAMS file that names components writes the whole coefficient, over all elements.
        parts = (example.directory / "parts.gms").read_text().splitlines()
        self.assertEqual([line for line in parts if line.startswith("PARAMETER")], ["PARAMETER VDGA(GOODS,REGIONS)  /"] * 2)
        whole = [line for line in gams if line.startswith('"')]
        self.assertEqual([line for line in parts if line.startswith('"')], whole * 2)
        display = (example.directory / "extra.dis").read_text()
        self.assertIn(f"Display of the VDGA(GOODS,S@{region}) part of", display)
        self.assertIn("one region", display)
        shown = display[display.index("one region"):].split()
        for g in goods:
            self.assertIn(f"{vdga(g, region):.6f}", shown)

    def test_written_sets_and_headers_have_their_headings_and_long_names(self):
        example = ExampleRun(self)
        elements = Database(example.directory).elements
        good, region = elements["GOODS"][0], elements["REGIONS"][-1]
        with example.editing("data.har") as data:
            data["VDGA"].long_name = "VDGA as read"
        text = (example.directory / "coefficients.cmf").read_text() + (
            'xfile (new, text) t "out.txt" ;\n'
            'xfile (new) h "out.har" ;\n'
            'xwrite (set) REGIONS to file t ;\n'
            'xwrite (set) REGIONS to file h header "SREG" ;\n'
            'xwrite VDGA to file h header "VDGA" ;\n'
            f'xwrite VDGA("{good}","{region}") to file h header "VDG1" ;\n')
        (example.directory / "extra.cmf").write_text(text)
        result = example.run("extra.cmf")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        self.assertEqual(result.stdout.count("Writing elements of set 'REGIONS'"), 2)
        lines = (example.directory / "out.txt").read_text().splitlines()
        at = lines.index("! Elements of the set 'REGIONS'")
        self.assertEqual(lines[at - 1].strip(), "")
        self.assertEqual(lines[at + 1], "! -------------------------")
        self.assertEqual([line for line in lines[at + 2:] if line in elements["REGIONS"]], elements["REGIONS"])
        out = read_file(example.directory / "out.har")
        self.assertEqual(out["SREG"].long_name, "Set REGIONS Regions")
        # The whole coefficient keeps the long name of the header it was read from; a part gets one built from
        # its name, its arguments and its label, cut to 70 characters.
        self.assertEqual(out["VDGA"].long_name, "VDGA as read")
        built = f"VDGA(S@{good}:S@{region}) Government purchases of domestic goods, agents' prices"
        self.assertEqual(out["VDG1"].long_name, built[:70])

    def test_a_copy_and_a_product_of_sets_read_in_the_run_have_their_elements(self):
        example, result = self.run_with('xfile (new) out "out.har" ;\n'
                                        'xset COPY = REGIONS ;\n'
                                        'xwrite (set) COPY to file out header "SCPY" ;\n'
                                        'xset PAIRS = GOODS x REGIONS ;\n'
                                        'xwrite (set) PAIRS to file out header "SPRS" ;\n')
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        out = read_file(example.directory / "out.har")
        regions = Database(example.directory).elements["REGIONS"]
        self.assertEqual([name.strip() for name in out["SCPY"].values], regions)
        goods = Database(example.directory).elements["GOODS"]
        pairs = [name.strip() for name in out["SPRS"].values]
        self.assertEqual(len(set(pairs)), len(goods) * len(regions))

    def test_sets_from_expressions_rankings_and_intertemporal_elements_are_built(self):
        example, result = self.run_with('xfile (new) out "out.har" ;\n'
                                        'xset NM2 = GOODS - MARGINS ;\n'
                                        'xwrite (set) NM2 to file out header "SNM2" ;\n'
                                        'xset BOTH = (REGIONS UNION GOODS) + "extra1" ;\n'
                                        'xwrite (set) BOTH to file out header "SBTH" ;\n'
                                        'xset BYSAVE = REGIONS RANKED DOWN BY SAVE ;\n'
                                        'xwrite (set) BYSAVE to file out header "SRNK" ;\n'
                                        'xset (intertemporal) YEARS (y[0] - y[3]) ;\n'
                                        'xwrite (set) YEARS to file out header "SYRS" ;\n')
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        out = {name: [value.strip() for value in header.values]
               for name, header in read_file(example.directory / "out.har").items() if name.startswith("S")}
        elements = Database(example.directory).elements
        self.assertEqual(out["SNM2"], elements["NONMARGINS"])
        self.assertEqual(out["SBTH"], elements["REGIONS"] + elements["GOODS"] + ["extra1"])
        save = read_file(example.directory / "data.har")["SAVE"].values
        regions = elements["REGIONS"]
        self.assertEqual(out["SRNK"], sorted(regions, key=lambda r: -save[regions.index(r)]))
        self.assertEqual(out["SYRS"], ["y[0]", "y[1]", "y[2]", "y[3]"])
        self.assertIn("'NM2' as a subset of 'GOODS'", result.stdout)

    def test_a_complement_by_a_set_of_unknown_elements_gets_its_size_in_the_run(self):
        example = ExampleRun(self)
        write_file(example.directory / "nums.har", [integers("NUMS", [2])])
        text = (example.directory / "coefficients.cmf").read_text() + (
            'xfile nums "nums.har" ;\n'
            'xset ONE SIZE 1 ;\n'
            'xsubset (by_numbers) ONE is subset of REGIONS read element numbers from file nums header "NUMS" ;\n'
            'xset REST = REGIONS - ONE ;\n')
        (example.directory / "extra.cmf").write_text(text)
        result = example.run("extra.cmf")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        regions = Database(example.directory).elements["REGIONS"]
        self.assertIn(f"Set 'REST'\n   [Set has size {len(regions) - 1}.]\n 'REST' as a subset of 'REGIONS'", result.stdout)

    def test_set_elements_are_read_only_from_a_header_array_file(self):
        # The elements of a set come from a header, so a text file is refused when the statement is checked.
        example = ExampleRun(self)
        (example.directory / "names.txt").write_text("3 strings length 12 ;\ne1\ne2\ne3\n")
        for clause in ("", ' header "NAME"'):
            with self.subTest(clause=clause):
                text = (example.directory / "coefficients.cmf").read_text() + (
                    'xfile (text) names "names.txt" ;\n'
                    f'xset EXTRA read elements from file names{clause} ;\n')
                (example.directory / "extra.cmf").write_text(text)
                result = example.run("extra.cmf")
                self.assertEqual(result.returncode, 1, result.stdout[-3000:])
                self.assertIn("Header Array file expected.", result.stdout)
                self.assertIn("Stopping because errors have been found in", result.stdout)
                self.assertNotIn("INVALID HEADER", result.stdout)

    def test_each_form_of_an_extra_set_gets_its_elements_or_its_size(self):
        example = ExampleRun(self)
        names = ["n1", "n2", "n3"]
        write_file(example.directory / "names.har", [Strings("NAME", names)])
        listed = [  # statement, the set's elements
            ("xset S1 (c01 - c10) ;", [f"c{k:02}" for k in range(1, 11)]),
            ("xset S2 (c8 - c10, d) ;", ["c8", "c9", "c10", "d"]),
            ("xset S3 (c10 - c12) ;", ["c10", "c11", "c12"]),
            ("xset S4 (or, and) ;", ["OR", "AND"]),
            ("xset S5 () ;", []),
            ('xset S6 #three# SIZE 3 read elements from file names header "NAME" ;', names),
            ('xset S7 read elements from file names header "NAME" ;', names),
            # A name after MAXIMUM is taken as it is without MAXIMUM.
            ('xset S8 maximum read elements from file names header "NAME" ;', names),
            ('xset S9 maximum maximum size 5 read elements from file names header "NAME" ;', names),
            ("xset (intertemporal) S10 (p[0] - p[2]) ;", ["p[0]", "p[1]", "p[2]"]),
        ]
        sized = [  # statement, the set's size in the run, from the values of the coefficients
            ("xset S11 SIZE 3 ;", lambda values: 3),
            ("xset S12 maximum size 10 size INVEST_RULE ;", lambda values: values["INVEST_RULE"]),
            ("xset S13 size invest_rule ;", lambda values: values["INVEST_RULE"]),
        ]
        text = (example.directory / "coefficients.cmf").read_text() + 'xfile names "names.har" ;\n'
        text += "".join(statement + "\n" for statement, _ in listed + sized)
        (example.directory / "extra.cmf").write_text(text)
        result = example.run("extra.cmf")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        column = {name: header.values for name, header in read_file(example.directory / "extra.cvl").items()}
        number = {name.strip(): k for k, name in enumerate(column["STNM"])}
        # INVEST_RULE is coefficient 83, written under header 0083.
        values = {"INVEST_RULE": read_file(example.directory / "extra.cvl")["0083"].values[0]}
        for statement, elements in listed:
            with self.subTest(statement=statement):
                k = number[re.match(r"xset (\(\w+\) )?(\w+)", statement)[2]]
                start, size = column["ELAD"][k], column["SSZ"][k]
                self.assertEqual(size, len(elements))
                self.assertEqual([e.strip() for e in column["STEL"][start - 1:start - 1 + size]], elements)
        for statement, size in sized:
            with self.subTest(statement=statement):
                self.assertEqual(column["SSZ"][number[re.match(r"xset (\w+)", statement)[1]]], size(values))

    def test_faulty_extra_sets_are_reported(self):
        cases = [  # statement, what is reported
            ("xset S MAXIMUM other ;", "Expecting 'SIZE <coef>' or 'READ ELEMENTS FROM ...'."),
            ("xset (intertemporal) T MAXIMUM read elements ;",
             ' "READ ELEMENTS" is not allowed for intertemporal sets.'),
            ("xset S MAXIMUM #label# SIZE 2 ;", "\n Expecting 'SIZE'.\n"),
            ("xset S (c1 - c12345678901) ;", " Set sizes are restricted to 9 characters."),
            ("xset (intertemporal) T (p[0] - p[1234567890]) ;", " Set sizes are restricted to 9 characters."),
            ("xset (intertemporal) T MAXIMUM SIZE 3 (p[0] - p[SIZE_TRAD]) ;", " This is not an integer coefficient."),
            ("xset regions (a) ;", " This has already been used as a set."),
            ("xset S SIZE SIZE_TRAD ;", " This is not an integer coefficient."),
            ("xset S SIZE IS_SLUGGISH ;", " Set size coefficients must have no arguments."),
            ("xset S SIZE 0 ;", " At present, size zero is not allowed."),
            ("xset S (c01 - c100) ;", "    Expected 'c1 - c100' or 'c001 - c100'\n"),
            ("xset S (a, b, A) ;", ' The same name (ignoring case) "a" has been used for\n   element numbers 1 and 3'),
        ]
        for statement, message in cases:
            with self.subTest(statement=statement):
                example, result = self.run_with(statement + "\n")
                self.assertEqual(result.returncode, 1, result.stdout[-3000:])
                self.assertIn(message, result.stdout)
                self.assertIn("Stopping because errors have been found in", result.stdout)

    def test_a_set_size_from_the_data_that_no_set_can_have_blames_the_data(self):
        # INVEST_RULE, an integer coefficient, is read from header RULE of the PARAMETERS file. Its range check
        # only warns, so the sets are built with the value as it is.
        cases = [  # statement, value of INVEST_RULE, what is said first
            ("xset (intertemporal) T (p[0] - p[INVEST_RULE + 1]) ;", 2147483647,
             "The elements of set 'T' would be numbered from 0 to 2147483648,\n"
             "   beyond the numbers from -2147483647 to 2147483647."),
            ("xset (intertemporal) T (p[INVEST_RULE - 2] - p[0]) ;", -2147483647,
             "The elements of set 'T' would be numbered from -2147483649 to 0,"),
            ("xset (intertemporal) T (p[-1] - p[INVEST_RULE]) ;", 2147483647,
             "Set 'T' cannot have size 2147483649 (from 0 to 2147483647)."),
            ("xset T SIZE INVEST_RULE ;", -3, "Set 'T' cannot have size -3 (from 0 to 2147483647)."),
        ]
        flat = " ".join
        for statement, value, said in cases:
            with self.subTest(statement=statement, value=value):
                example = ExampleRun(self)
                with example.editing("parameters.har") as headers:
                    headers["RULE"].values[0] = value
                text = (example.directory / "coefficients.cmf").read_text() + statement + "\n"
                (example.directory / "extra.cmf").write_text(text)
                result = example.run("extra.cmf")
                output = flat(result.stdout.split())
                self.assertEqual(result.returncode, 1, result.stdout[-3000:])
                self.assertIn(flat(said.split()), output)
                self.assertIn(flat(f"Coefficient 'INVEST_RULE', read from header \"RULE\" of file 'PARAMETERS',"
                                   f" has the value {value}.".split()), output)
                self.assertIn("(E-SSZ(SETNO) problem)", result.stdout)
                for unsaid in ("Auxiliary files are damaged", "rerun", "internal program error"):
                    self.assertNotIn(unsaid, result.stdout)

    def test_an_unused_all_index_is_named_as_first_written(self):
        # The index keeps the spelling of the statement that used it first, in any letter case later.
        example = ExampleRun(self)
        elements = Database(example.directory).elements
        good, region = elements["GOODS"][0], elements["REGIONS"][0]
        example, result = self.run_with('xdisplay (all,Reg,REGIONS) (all,g,GOODS) VDGA(g,Reg) ;\n'
                                        f'xdisplay (all,REG,REGIONS) VDGA("{good}","{region}") ;\n')
        self.assertEqual(result.returncode, 1, result.stdout[-3000:])
        self.assertIn(" ALL index 'Reg         ' expected in one argument.", result.stdout)
        self.assertIn("Stopping because errors have been found in", result.stdout)

    def test_an_offset_in_an_argument_is_marked_at_its_sign(self):
        example = ExampleRun(self)
        elements = Database(example.directory).elements
        good, region = elements["GOODS"][0], elements["REGIONS"][0]
        cases = [  # statement, message
            ("xwrite (all,r,REGIONS) (all,g,GOODS) VDGA(g,r+1) to terminal ;",
             " Index offsets not allowed in Write statement."),
            (f'xdisplay VDGA("{good}"-2,"{region}") ;', " Integer offset not allowed after set element."),
        ]
        for statement, message in cases:
            with self.subTest(statement=statement):
                example, result = self.run_with(statement + "\n")
                self.assertEqual(result.returncode, 1, result.stdout[-3000:])
                sign = re.search(r"[+-]\d", statement).start()
                shown = result.stdout.splitlines()
                at = shown.index("  " + statement)
                self.assertEqual(shown[at + 1], " " * (2 + sign) + "?")
                self.assertEqual(shown[at + 3].strip(), f"character number {sign + 1}.")
                self.assertEqual(shown[at + 4], " " + message)

    def test_a_faulty_token_looked_at_ahead_is_reported_once(self):
        # The reader looks at a token ahead and then reads it again; its fault is one fault, shown once.
        two_points, no_digit = " Two decimal points.", " Not a real number. (No digit before or after dot.)"
        cases = [  # statement, its fault
            ("xwrite (all,r,REGIONS) SAVE 1.2.3 to terminal ;", two_points),
            ("xwrite SAVE . to terminal ;", no_digit),
            ("xwrite (all,r,REGIONS) SAVE(r 1.2.3) to terminal ;", two_points),
            ("xdisplay . SAVE ;", no_digit),
            ("xset (intertemporal) YEARS (1.2.3) ;", two_points),
            ("xset S = REGIONS 1.2.3 ;", two_points),
        ]
        for statement, fault in cases:
            with self.subTest(statement=statement):
                example, result = self.run_with(statement + "\n")
                self.assertEqual(result.returncode, 1, result.stdout[-3000:])
                self.assertEqual(result.stdout.count(fault), 1, result.stdout[-3000:])
                self.assertIn("Stopping because errors have been found in", result.stdout)

    def test_an_element_name_too_long_is_refused_for_its_length(self):
        # The elements of GOODS are read in the run; a name of 13 characters could be none of them.
        example = ExampleRun(self)
        region = Database(example.directory).elements["REGIONS"][0]
        statement = f'xwrite VDGA("abcdefghijklm","{region}") to terminal ;'
        example, result = self.run_with(statement + "\n")
        self.assertEqual(result.returncode, 1, result.stdout[-3000:])
        self.assertIn(" Element names are restricted to 12 characters.", result.stdout)
        self.assertNotIn("Expected an element of the set", result.stdout)
        self.assertIn("Stopping because errors have been found in", result.stdout)

    def test_a_statement_of_four_quantifiers_and_a_long_name_is_written_whole(self):
        # Its tokens take 52 records; the statement is no less sound for that, and nothing is cut from it.
        long_name = "".join(str(k % 10) for k in range(1, 71))  # each character codes its place
        example, result = self.run_with(
            'xfile (new) out "out.har" ;\n'
            "xwrite (all,m,MARGINS) (all,i,GOODS) (all,r,REGIONS) (all,s,REGIONS) VTMFSD(m,i,r,s)\n"
            f'  to file out header "VTMF" longname "{long_name}" ;\n')
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        self.assertNotIn("Parameter problem", result.stdout)
        out = read_file(example.directory / "out.har")["VTMF"]
        data = read_file(example.directory / "data.har")["VTMF"]
        self.assertEqual(out.long_name, long_name)
        self.assertEqual(out.sizes, data.sizes)
        self.assertEqual(out.values, data.values)

    def test_faulty_extra_statements_stop_the_run_after_all_are_checked(self):
        example, result = self.run_with("xset EXTRA (e1 - e3, e1) ;\nxfile (gams) out ;\nxset OTHER SIZE 0 ;\n")
        self.assertEqual(result.returncode, 1, result.stdout[-3000:])
        for statement in ("e1 - e3, e1", "(gams) out", "OTHER SIZE 0"):
            self.assertIn(statement, result.stdout)
        self.assertIn('Stopping because errors have been found in', result.stdout)
        self.assertNotIn("extra.cvl", example.files())
        self.assertNotIn("extra.inx", example.files())


    def test_a_post_simulation_set_in_an_ordinary_statement_is_refused_on_one_line(self):
        example, result = self.run_with("xpostsim (begin) ;\nxset PS (a, b) ;\nxpostsim (end) ;\n"
                                        "xset OTHER (a, b, c) ;\nxsubset PS is subset of OTHER ;\n")
        self.assertEqual(result.returncode, 1, result.stdout[-3000:])
        self.assertIn(' This set "PS" is a Postsim one, so is  only allowed in Postsim statements.\n',
                      result.stdout)
        self.assertIn('Stopping because errors have been found in', result.stdout)

    def test_the_text_options_decide_the_labels_of_a_text_file_and_the_order_on_the_terminal(self):
        # NEL leaves the element labels off the text files and the terminal; TWC writes to the terminal one column at a time.
        writes = 'xfile (new, text) t "t.txt" ;\nxwrite VDGA to file t ;\nxwrite VDGA to terminal ;\n'
        # statements, whether the file has its labels, the order of the terminal's write
        cases = [("", True, "row_order"), ("NEL = yes ;\n", False, "row_order"), ("TWC = yes ;\n", True, "col_order")]
        for statements, labelled, order in cases:
            with self.subTest(statements=statements):
                example, result = self.run_with(statements + writes)
                self.assertEqual(result.returncode, 0, result.stdout[-3000:])
                text = (example.directory / "t.txt").read_text()
                self.assertIn("3 2  real row_order;", text)
                rows = [line.split("!")[0].split() for line in text.splitlines() if re.match(r" +\d+\.\d", line)]
                self.assertEqual([len(row) for row in rows], [2, 2, 2])
                self.assertEqual(("!%1=good1" in text, "!%2= region1" in text), (labelled, labelled))
                terminal = result.stdout[result.stdout.index("Writing 'VDGA'"):]
                self.assertIn(f"3 2  real {order};", terminal)
                label = "!%2=region1" if order == "col_order" else "!%1=good1"
                self.assertEqual(label in terminal, labelled)

    def test_integers_in_a_spreadsheet_with_labels_are_written_as_in_a_plain_one(self):
        # Integers have no labels among their values, so both spreadsheet orders give the same file, each array
        # with the "how much data" line by which it reads back.
        files = {"sse": "t.txt", "spreadsheet": "s.txt"}
        example, result = self.run_with("".join(f'xfile (new, text, {order}) {name[0]} "{name}" ;\n'
                                                f"xwrite IS_SLUGGISH to file {name[0]} ;\n"
                                                f"xwrite INVEST_RULE to file {name[0]} ;\n"
                                                for order, name in files.items()))
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        texts = {order: [line for line in (example.directory / name).read_text().splitlines()
                         if "This file was created" not in line] for order, name in files.items()}
        self.assertEqual(texts["sse"], texts["spreadsheet"])
        statements = [line for line in texts["sse"] if line.endswith(";")]
        self.assertEqual([line.split()[1:] for line in statements], [["integer", "spreadsheet;"]] * 2)


if __name__ == "__main__":
    unittest.main()
