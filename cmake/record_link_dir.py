#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A linker launcher: writes the folder the link runs in to a file, then runs the link.

The linker's map names the project's own archives and objects by paths relative to that
folder, which depends on CMake's generator (the target's binary folder with Makefiles, the top
build folder with Ninja), so write_notices.py reads it from here instead of assuming one.

  record_link_dir.py RECORD LINK_COMMAND...
"""
import os
import sys


def main():
    record, command = sys.argv[1], sys.argv[2:]
    with open(record, "w", encoding="utf-8") as out:
        out.write(os.getcwd() + "\n")
    os.execvp(command[0], command)


if __name__ == "__main__":
    main()
