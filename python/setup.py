"""Builds the binding's distribution: the package with its version module,
which is made from _version.py.in as the CMake build makes it, taking the
version from the project's CMakeLists.txt (or TAVOLINK_VERSION)."""

import os
import re

from setuptools import setup
from setuptools.command.build_py import build_py

HERE = os.path.dirname(os.path.abspath(__file__))


def project_version():
    if os.environ.get("TAVOLINK_VERSION"):
        return os.environ["TAVOLINK_VERSION"]
    cmake = os.path.join(HERE, os.pardir, "CMakeLists.txt")
    try:
        with open(cmake) as f:
            found = re.search(r"project\(\s*tavolink\s+VERSION\s+([0-9.]+)", f.read())
    except OSError:
        found = None
    if not found:
        raise SystemExit("setup.py: no project version in %s; build from the source tree or set "
                         "TAVOLINK_VERSION" % os.path.normpath(cmake))
    return found.group(1)


VERSION = project_version()


class BuildWithVersion(build_py):
    """Writes tavolink/_version.py into the build from its template."""

    def run(self):
        super().run()
        with open(os.path.join(HERE, "tavolink", "_version.py.in")) as f:
            text = f.read()
        text = text.replace("@PROJECT_VERSION@", VERSION)
        text = text.replace("@PROJECT_VERSION_MAJOR@", VERSION.split(".")[0])
        target = os.path.join(self.build_lib, "tavolink", "_version.py")
        with open(target, "w") as f:
            f.write(text)


setup(version=VERSION, cmdclass={"build_py": BuildWithVersion})
