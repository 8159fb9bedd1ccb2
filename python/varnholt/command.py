"""The `varnholt` command that pip installs: the program itself, compiled into the module."""

import sys


def main():
    """Runs the program with this process's arguments; returns its exit status."""
    from ._varnholt import run_program

    sys.stdout.flush()
    sys.stderr.flush()
    return run_program(sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
