#!/usr/bin/env python3
"""Prints one line for each test that ctest counted as skipped, with the reason the test gave:
GoogleTest's GTEST_SKIP() message, or the "skipped: ..." line of a script. ctest itself only
names them. Usage: scripts/ctest_skips.py JUNIT.xml  (written by ctest --output-junit)"""
import sys
import xml.etree.ElementTree as ET


def reason(output):
    lines = output.splitlines()
    for i, line in enumerate(lines):
        # GoogleTest: "file:line: Skipped", then the message, up to "[  SKIPPED ]".
        if line.endswith(": Skipped"):
            message = []
            for follow in lines[i + 1:]:
                if follow.startswith("[  SKIPPED ]"):
                    break
                message.append(follow.strip())
            return " ".join(m for m in message if m) or "no reason given"
        if line.startswith("skipped: "):
            return line[len("skipped: "):]
    return "no reason given"


def main():
    tree = ET.parse(sys.argv[1])
    for case in tree.iter("testcase"):
        if case.find("skipped") is None:
            continue
        out = case.find("system-out")
        print(f"skipped: {case.get('name')}: {reason(out.text if out is not None and out.text else '')}")


if __name__ == "__main__":
    main()
