"""The time limits of the tests. A test waits for events, not for the clock: a limit only guards against a hang,
and it is generous. Every limit is multiplied by YARV_TEST_TIME_FACTOR (1 when it is not set), which a build that
runs slower sets (the sanitizer build, through its CMake setting of the same name), as may anyone who tests on a
busy machine."""

import os


def _factor():
    text = os.environ.get("YARV_TEST_TIME_FACTOR", "").strip()
    try:
        factor = float(text) if text else 1.0
    except ValueError:
        raise ValueError(f"YARV_TEST_TIME_FACTOR is not a number: {text!r}") from None
    if not factor > 0:
        raise ValueError(f"YARV_TEST_TIME_FACTOR must be above 0, not {text!r}")
    return factor


FACTOR = _factor()


def scaled(seconds):
    """A limit of the given seconds on an idle machine and the release build, scaled by the factor."""
    return seconds * FACTOR


# What a run of the program, or the wait for one of its events, may take before it is held to be hung: ten
# minutes, while the longest run of the tests takes under a minute on the release build.
RUN = scaled(600)
