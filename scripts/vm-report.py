#!/usr/bin/env python3
"""Says what the virtual machine's smoke suite did, prefix by prefix: the time of each step, each scenario
with its result and time, the screenshots. Exits 1 when a prefix left no report or any scenario failed.
The last line counts them: "vm: N passed, F failed"; the demo of each prefix counts as one.
    vm-report.py RESULTS_FOLDER PREFIX..."""
import os
import sys
import xml.etree.ElementTree as tree

SHOTS = ["demo-menu-page1.png", "demo-menu-page2.png", "demo-language.png", "demo-replays.png"]


def report_prefix(folder):
    """Prints one prefix's results; returns (passed, failed)."""
    passed = failed = 0
    times = os.path.join(folder, "times.txt")
    if os.path.exists(times):
        with open(times) as lines:
            for line in lines:
                print("  " + line.rstrip())
    report = os.path.join(folder, "e2e.xml")
    if not os.path.exists(report):
        print("  no scenario report (e2e.xml): the scenarios did not run to their end")
        failed += 1
    else:
        for case in tree.parse(report).getroot().iter("testcase"):
            if case.get("result", "completed") == "skipped" or case.get("status") == "notrun":
                continue
            bad = case.find("failure") is not None or case.find("error") is not None
            name = f"{case.get('classname')}.{case.get('name')}"
            print(f"  {'FAILED' if bad else 'ok    '} {float(case.get('time', '0')):7.1f} s  {name}")
            failed += bad
            passed += not bad
    missing = [shot for shot in SHOTS if not os.path.exists(os.path.join(folder, shot))]
    if missing:
        print("  the demo left no " + ", ".join(missing))
        failed += 1
    else:
        print("  demo screenshots: " + ", ".join(os.path.join(folder, shot) for shot in SHOTS))
        passed += 1
    return passed, failed


def main():
    results, prefixes = sys.argv[1], sys.argv[2:]
    passed = failed = 0
    for prefix in prefixes:
        print(f"vm: prefix {prefix}")
        good, bad = report_prefix(os.path.join(results, prefix))
        passed += good
        failed += bad
    print(f"vm: {passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
