"""The failures a test script collects, and its run of named tests: each
test runs whatever failed before it, and the script fails if any did."""
import sys
import tempfile

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def run_tests(tests, argument, label):
    """Runs each test with `argument`, says how many passed and ends the
    script with its exit code."""
    failed_tests = 0
    for test in tests:
        before = len(failures)
        print("RUN", test.__name__, flush=True)
        test(argument)
        failed_tests += len(failures) > before
    print("%s: %d of %d passed" % (label, len(tests) - failed_tests, len(tests)))
    sys.exit(1 if failures else 0)


def run_tests_in_scratch_folders(tests, label):
    """The same, each test in a new scratch folder of its own."""

    def in_a_scratch_folder(test):
        def run(_):
            with tempfile.TemporaryDirectory() as folder:
                test(folder)
        run.__name__ = test.__name__
        return run

    run_tests([in_a_scratch_folder(test) for test in tests], None, label)
