#!/usr/bin/python3
"""The solver comparison's peer: the fastest right ccx configuration, chosen on other runs than the one it is
timed by, and never timed by a run that was wrong."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench"))
import compare_fea_core  # noqa: E402


class HeldOutPeer(unittest.TestCase):
    def test_cases(self):
        fast_once = {0: (1.0, True), 1: (1.0, True), 2: (5.0, True)}  # lucky in two runs of three
        steady = {0: (3.0, True), 1: (3.0, True), 2: (3.0, True)}
        wrong_first = {0: (0.5, False), 1: (2.0, True), 2: (2.5, True)}
        cases = [
            # (configurations, the peer's time, the configurations chosen run by run)
            # chosen on the same runs, the lucky configuration's two fast runs would be the peer (1.0)
            ({101: fast_once, 202: steady}, 3.0, [202, 202, 101]),
            # a wrong run is no time of the peer, though its configuration was chosen for that repetition
            ({101: wrong_first, 202: steady}, 2.5, [101, 101]),
            # a configuration with no right run among the others is not chosen for that repetition
            ({101: {0: (1.0, True), 1: (1.0, False)}, 202: {0: (3.0, True), 1: (3.0, True)}}, 3.0, [202]),
        ]
        for configs, want, chosen in cases:
            with self.subTest(configs=configs):
                got = compare_fea_core.held_out(configs)
                self.assertIsNotNone(got)
                self.assertAlmostEqual(got[0], want)
                self.assertEqual(got[1], chosen)
        # one run of each: nothing to choose by
        self.assertIsNone(compare_fea_core.held_out({101: {0: (1.0, True)}, 202: {0: (2.0, True)}}))


if __name__ == "__main__":
    unittest.main()
