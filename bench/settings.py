"""What every part of the benchmark shares: where the project is, the tools
compared, the installation's fixed names, and the log."""

import os
import uuid

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TOOLS = ["ours", "floor", "nsis", "msi"]
CONTROLS = 10
PRODUCT_KEY = r"Software\Korvath\Zelvane 1.0"
INSTALL_DIR = r"C:\zlvbench\inst"
WORK = r"C:\zlvbench"
NS = uuid.UUID("5a4c5642-0000-4000-8000-000000000000")


def log(*a):
    print(*a, flush=True)
