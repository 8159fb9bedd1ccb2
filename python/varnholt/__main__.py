"""`python -m varnholt`: the program, as the `varnholt` command."""

import sys

from .command import main

sys.exit(main())
