#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes THIRD-PARTY-LICENSES.txt: one section per third-party component of the program, each
with its licence text as its makers wrote it, never retyped.

A component is named in one of two ways:
  --package TITLE=FILE   a library the program loads (Linux): the Debian package that owns FILE
                         gives its copyright file.
  --link-map MAP         a statically linked program (Windows): every archive and object the
                         linker took (its map names them) is either the project's own, part of
                         the static Qt in --qt-prefix, part of a library in a --cached-build
                         folder, or owned by a Debian package, whose copyright file is its
                         notice. Anything else stops the build, so no linked code goes without
                         a notice.
  --cached-build TITLE=PREFIX
                         a library that a script of scripts/ built from Debian's source into
                         PREFIX, with the licence text its source carries in PREFIX/COPYING.
For the static Qt, qtattributionsscanner reads the qt_attribution.json files of its source
(--qt-source) and a bundled part is named when a source file in its scope was compiled into, or
included by, a member the linker took. Debian's copyright files name licences of
/usr/share/common-licenses by reference; their full texts follow at the end.
"""
import argparse
import concurrent.futures
import functools
import glob
import json
import os
import re
import subprocess
import sys

COMMON_LICENSES = "/usr/share/common-licenses"
SOURCE_SUFFIXES = (".c", ".cpp", ".cc", ".cxx")
RULE = "=" * 79


def debian_package(path):
    """The Debian package that installed path, or None. The file a link names is the library's;
    with /usr merged, dpkg knows a file of /lib only by that name."""
    real = os.path.realpath(path)
    candidates = [real] + ([real[len("/usr"):]] if real.startswith("/usr/") else [])
    for candidate in candidates:
        result = subprocess.run(["dpkg-query", "-S", candidate],
                                capture_output=True, text=True, check=False)
        if result.returncode == 0:
            return result.stdout.split(":", 1)[0].strip()
    return None


def copyright_file(package):
    path = os.path.join("/usr/share/doc", package, "copyright")
    if not os.path.isfile(path):
        sys.exit(f"write_notices: package {package} has no {path}")
    return os.path.realpath(path)


def linked_inputs(map_path):
    """The archives (with the members taken from each) and the objects in a GNU ld map."""
    archives = {}
    objects = set()
    member = re.compile(r"^(\S+\.a)\(([^)]+)\)")
    with open(map_path, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            found = member.match(line)
            if found:
                archive = os.path.normpath(found.group(1))
                archives.setdefault(archive, set()).add(found.group(2))
            elif line.startswith("LOAD ") and not line.rstrip().endswith(".a"):
                objects.add(os.path.normpath(line[5:].strip()))
    return archives, objects


class QtSource:
    """The files a static Qt's linked members came from, in its source tree, with what they
    include as the target's compiler sees it."""

    def __init__(self, root, prefix, compiler):
        self.root = os.path.realpath(root)
        self.compiler = compiler
        # The installed headers, as Qt's own build had them on its include path.
        self.prefix_include = os.path.realpath(os.path.join(prefix, "include")) + os.sep
        self.include_dirs = [os.path.join(prefix, "include")]
        for module in sorted(glob.glob(os.path.join(prefix, "include", "*", ""))):
            self.include_dirs.append(module)
            for version in sorted(glob.glob(os.path.join(module, "[0-9]*", ""))):
                self.include_dirs += [version, os.path.join(version, os.path.basename(module[:-1]))]
        self.by_stem, self.by_name, self.projects, self.projects_in = {}, {}, [], {}
        # The tree's include/ holds headers that include the source's own, as the installed
        # ones copy them: a header is known by its source.
        forwarding = os.path.join(self.root, "include") + os.sep
        libraries = os.path.join(self.root, "src") + os.sep
        for directory, _, files in os.walk(self.root):
            for name in files:
                path = os.path.join(directory, name)
                if not path.startswith(forwarding):
                    self.by_name.setdefault(name, []).append(path)
                # Qt's libraries are built from src/ alone, not from its examples and tests.
                if name.endswith(SOURCE_SUFFIXES) and path.startswith(libraries):
                    self.by_stem.setdefault(os.path.splitext(name)[0], []).append(path)
                elif name.endswith((".pro", ".pri")):
                    self.projects.append(path)
                    self.projects_in.setdefault(directory, []).append(path)

    def defines(self, path):
        """The macros Qt's qmake projects give the compilers of path's folder: the DEFINES
        of the .pro and .pri files of that folder and the ones above it, those for every
        system or for Windows (a PCRE2 without its HAVE_CONFIG_H would leave its JIT out)."""
        defines = []
        directory = os.path.dirname(path)
        while directory.startswith(self.root):
            for project in self.projects_in.get(directory, []):
                defines += self.project_defines(project)
            directory = os.path.dirname(directory)
        return ["-D" + define for define in defines]

    @functools.lru_cache(maxsize=None)
    def project_defines(self, project):
        with open(project, encoding="utf-8", errors="replace") as text:
            found = re.findall(r"^(?:(?:win32|mingw)\s*:\s*)?(?:MODULE_)?DEFINES\s*\+=\s*(.*)$", text.read(), re.M)
        return [word for line in found for word in line.split() if re.match(r"^[A-Za-z_][A-Za-z0-9_]*(=\S*)?$", word)]

    @functools.lru_cache(maxsize=None)
    def in_tree(self, dependency):
        """The file of the tree behind a file the compiler read: itself, the one it copies
        when it is a header Qt installed into its prefix, or the source file an include it
        did not find names. None for other files (the system's)."""
        if not os.path.isabs(dependency):
            # Only a source file included by a name the compiler could not find is looked
            # up (cborparser.c, which Qt's TinyCBOR folder on its include path holds); a
            # header of that kind belongs to a part for another system, such as EGL's.
            return self.on_include_path(dependency) if dependency.endswith(SOURCE_SUFFIXES) else None
        real = os.path.realpath(dependency)
        if real.startswith(self.root + os.sep):
            return real
        if real.startswith(self.prefix_include):
            candidates = self.by_name.get(os.path.basename(real), [])
            return candidates[0] if len(candidates) == 1 else None
        return None

    def on_include_path(self, name):
        """The one file of the tree that an include the compiler did not find names (Qt's
        build puts folders such as its TinyCBOR's on the include path); None when there are
        none or several, such as a config.h of many parts."""
        candidates = [path for path in self.by_name.get(os.path.basename(name), [])
                      if path.endswith(os.sep + os.path.normpath(name))]
        return candidates[0] if len(candidates) == 1 else None

    def dependencies(self, path):
        """The files that compiling path for the target reads: conditional includes for
        other systems (macOS, Linux) are left out, as the compiler leaves them. An include it
        cannot find is kept by its name (-MG)."""
        language = ["-x", "c"] if path.endswith(".c") else ["-x", "c++", "-std=c++17"]
        command = [self.compiler, *language, "-M", "-MG", "-w", *self.defines(path),
                   "-I", os.path.dirname(path)]
        for directory in self.include_dirs:
            command += ["-I", directory]
        result = subprocess.run(command + [path], capture_output=True, text=True, check=False)
        words = result.stdout.replace("\\\n", " ").split()
        return [word for word in words[1:] if not word.endswith(":")]

    def resources(self, member):
        """The files compiled into a member made by rcc, qrc_NAME.o: those of NAME.qrc, or of
        the RESOURCES variable NAME.files of a qmake project when NAME is qmake_NAME."""
        name = re.match(r"qrc_(.+)\.o(bj)?$", member)
        if not name:
            return []
        name = name.group(1)
        files = []
        for qrc in self.by_name.get(name + ".qrc", []):
            with open(qrc, encoding="utf-8", errors="replace") as text:
                files += [os.path.join(os.path.dirname(qrc), entry)
                          for entry in re.findall(r"<file[^>]*>([^<]+)</file>", text.read())]
        if name.startswith("qmake_"):
            pattern = re.compile(r"^\s*" + re.escape(name[len("qmake_"):]) + r"\.files\s*\+?=\s*(.*)$", re.M)
            for project in self.projects:
                with open(project, encoding="utf-8", errors="replace") as text:
                    for value in pattern.findall(text.read()):
                        files += [found for found in map(self.on_include_path, value.split()) if found]
        return [os.path.realpath(path) for path in files if os.path.isfile(path)]

    def used_files(self, members):
        """Every file of the tree that went into a member: its source (two sources of one name
        both count: a notice too many does no harm, one too few does), what that includes in
        turn (Qt compiles some third-party code by including its .c files), and the inputs of
        a resource member."""
        used = set()
        pending = []
        for member in members:
            pending += self.by_stem.get(os.path.splitext(member)[0], [])
            used.update(self.resources(member))
        with concurrent.futures.ThreadPoolExecutor(max_workers=min(4, os.cpu_count() or 1)) as pool:
            while pending:
                batch = [path for path in set(pending) if path not in used]
                used.update(batch)
                pending = []
                for dependencies in pool.map(self.dependencies, batch):
                    for dependency in dependencies:
                        found = self.in_tree(dependency)
                        if found and found not in used:
                            if found.endswith(SOURCE_SUFFIXES) and not os.path.isabs(dependency):
                                pending.append(found)
                            else:
                                used.add(found)
        return used


def in_build(attribution, used):
    """Whether code under an attribution's scope went into the program: its listed files,
    else its folder or file."""
    scope = attribution["Path"]
    listed = [name.strip() for name in re.split(r"[,\s]+", attribution.get("Files", "")) if name.strip()]
    if listed:
        stems = {os.path.splitext(name)[0] for name in listed}
        return any(os.path.dirname(path) == scope and os.path.splitext(os.path.basename(path))[0] in stems
                   for path in used)
    if os.path.isfile(scope):
        return scope in used
    return any(path.startswith(scope + os.sep) for path in used)


def read_text(path):
    with open(path, encoding="utf-8", errors="replace") as text:
        return text.read().rstrip() + "\n"


class Notices:
    def __init__(self):
        self.sections = []  # [titles, lines, licence text file]
        self.copyright_files = {}  # copyright file: its section

    def add(self, title, lines, text_file=None):
        section = [[title], lines, text_file]
        self.sections.append(section)
        return section

    def add_package(self, title, packages):
        """A package's copyright file once, however many of its libraries are linked (Qt's
        libraries come as packages of one source, each with its own copy of that file)."""
        path = copyright_file(packages[0])
        for kept, section in self.copyright_files.items():
            if read_text(path) == read_text(kept):
                section[0].append(title)
                return
        self.copyright_files[path] = self.add(
            title, [f"From Debian's {', '.join(packages)}; the package's copyright file:"], path)

    def add_common_licenses(self, required):
        """The full texts of the licences that the copyright files name by reference."""
        names = list(required)
        for path in self.copyright_files:
            for name in re.findall(re.escape(COMMON_LICENSES) + r"/([A-Za-z0-9.+-]*[A-Za-z0-9])", read_text(path)):
                if name not in names:
                    names.append(name)
        written = set()
        for name in names:
            # "GPL" and "LGPL" are links to the latest versions, named already.
            path = os.path.realpath(os.path.join(COMMON_LICENSES, name))
            if os.path.isfile(path) and path not in written:
                written.add(path)
                self.add(f"Licence text: {os.path.basename(path)} ({path})", [], path)

    def write(self, output, header):
        with open(output, "w", encoding="utf-8") as out:
            out.write(header + "\n")
            for titles, lines, text_file in self.sections:
                out.write(f"\n{RULE}\n{'; '.join(titles)}\n{RULE}\n\n")
                out.write("".join(line + "\n" for line in lines))
                if text_file:
                    out.write("\n" + read_text(text_file))


def add_static_qt(notices, options, members):
    scanner = subprocess.run([options.scanner, "--output-format", "json", "-s", options.qt_source],
                             capture_output=True, text=True, check=True)
    attributions = json.loads(scanner.stdout)
    qt = QtSource(options.qt_source, options.qt_prefix, options.compiler)
    used = qt.used_files(members)
    notices.add(f"Qt {options.qt_version}",
                [f"Linked into the program statically: {', '.join(sorted(options.qt_parts))}.",
                 "Copyright (C) The Qt Company Ltd. and other contributors.",
                 "Used under the GNU Lesser General Public License version 3 (LGPL-3.0-only),",
                 "whose text, with the GNU General Public License version 3 it builds on, is at",
                 "the end of this file."])
    for attribution in sorted(attributions, key=lambda a: a["Name"].lower()):
        if not in_build(attribution, used):
            continue
        lines = [f"Part of Qt's source: {os.path.relpath(attribution['Path'], qt.root)}",
                 f"Used in Qt: {attribution.get('QtUsage', '')}"]
        for label, field in (("Version", "Version"), ("Homepage", "Homepage"),
                             ("Licence", "License"), ("Copyright", "Copyright")):
            if attribution.get(field):
                lines.append(f"{label}: {attribution[field]}")
        notices.add(f"{attribution['Name']} (in Qt)", lines, attribution.get("LicenseFile") or None)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--output", required=True)
    parser.add_argument("--package", action="append", default=[], metavar="TITLE=FILE")
    parser.add_argument("--link-map")
    parser.add_argument("--link-dir-file",
                        help="a file naming the folder the linker ran in, where the map's paths start")
    parser.add_argument("--own-tree", action="append", default=[],
                        help="folder of the project's own sources and build")
    parser.add_argument("--cached-build", action="append", default=[], metavar="TITLE=PREFIX")
    parser.add_argument("--qt-prefix")
    parser.add_argument("--qt-source")
    parser.add_argument("--qt-version", default="5")
    parser.add_argument("--scanner", default="qtattributionsscanner")
    parser.add_argument("--compiler", help="the C++ compiler Qt was built with, which tells its includes")
    parser.add_argument("--require-license", action="append", default=[],
                        help="a licence of /usr/share/common-licenses whose full text goes in")
    options = parser.parse_args()

    notices = Notices()
    for entry in options.package:
        title, path = entry.split("=", 1)
        package = debian_package(path)
        if not package:
            sys.exit(f"write_notices: no Debian package owns {path} ({title})")
        notices.add_package(title, [package])

    if options.link_map:
        archives, objects = linked_inputs(options.link_map)
        link_dir = "."
        if options.link_dir_file:
            with open(options.link_dir_file, encoding="utf-8") as record:
                link_dir = record.read().strip()
        own = [os.path.realpath(tree) + os.sep for tree in options.own_tree]
        qt_prefix = os.path.realpath(options.qt_prefix) + os.sep if options.qt_prefix else None
        cached = [(title, os.path.realpath(prefix) + os.sep)
                  for title, prefix in (entry.split("=", 1) for entry in options.cached_build)]
        qt_members, qt_archives, by_package, cached_linked = set(), set(), {}, set()
        for path in sorted(set(archives) | objects):
            real = os.path.realpath(os.path.join(link_dir, path))
            if any(real.startswith(tree) for tree in own):
                continue
            if qt_prefix and real.startswith(qt_prefix):
                qt_archives.add(os.path.basename(real))
                qt_members |= archives.get(path, set())
                continue
            from_cache = [entry for entry in cached if real.startswith(entry[1])]
            if from_cache:
                cached_linked.add(from_cache[0])
                continue
            package = debian_package(real)
            if not package:
                sys.exit(f"write_notices: {real} is linked in, but no Debian package owns it")
            by_package.setdefault(package, set()).add(os.path.basename(real))
        if qt_archives:
            options.qt_parts = qt_archives
            add_static_qt(notices, options, qt_members)
        # Debian's packages of one source (gcc's and g++'s runtimes) share one copyright file.
        by_copyright = {}
        for package, files in sorted(by_package.items()):
            packages, linked = by_copyright.setdefault(copyright_file(package), ([], set()))
            packages.append(package)
            linked |= files
        for packages, files in by_copyright.values():
            notices.add_package(f"{', '.join(sorted(files))} ({', '.join(packages)})", packages)
        for title, prefix in sorted(cached_linked):
            notices.add(title, ["Built from Debian's source package; the licence its source carries:"],
                        os.path.join(prefix, "COPYING"))

    notices.add_common_licenses(options.require_license)
    notices.write(options.output,
                  "Licence texts of the third-party software in the program, made when it was\n"
                  "built from what it links (see THIRD-PARTY-NOTICES.md for what they ask of you).")


if __name__ == "__main__":
    main()
