"""Prints where this interpreter looks for packages under PREFIX, relative
to PREFIX, and whether it looks there at all ("searched" or "fallback").

Run by the install step with the interpreter of the prefix (PREFIX/bin/python3
if there is one, else the system's python3) and with -E -s, so that neither
PYTHONPATH nor the user's own folder counts. The first site-packages or
dist-packages folder of sys.path below PREFIX/lib wins: for Debian's python3
that is lib/python3/dist-packages for /usr and lib/python3.X/dist-packages for
/usr/local; in a virtual environment it is its site-packages. A prefix that
the interpreter does not search gets the standard lib/python3.X/site-packages.
Usage: python3 -E -s python_install_dir.py PREFIX
"""
import os
import sys
import sysconfig


def searched_dir(prefix):
    for entry in sys.path:
        if os.path.basename(entry) not in ("site-packages", "dist-packages"):
            continue
        relative = os.path.relpath(os.path.normpath(entry), prefix)
        parts = relative.split(os.sep)
        if parts[0] in ("lib", "lib64") and ".." not in parts:
            return relative
    return None


def main():
    prefix = os.path.normpath(sys.argv[1])
    relative = searched_dir(prefix)
    if relative:
        print("searched;" + relative)
        return
    base = {"base": prefix, "platbase": prefix, "installed_base": prefix,
            "installed_platbase": prefix}
    path = sysconfig.get_path("purelib", "posix_prefix", vars=base)
    print("fallback;" + os.path.relpath(path, prefix))


main()
