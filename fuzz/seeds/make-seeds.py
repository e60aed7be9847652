#!/usr/bin/env python3
"""Writes the seed inputs of every fuzz target: make-seeds.py OUTDIR.

Each seeds_<target>.py beside this script has seeds() -> {name: bytes}, small valid inputs written from the wire
and file layouts; they land in OUTDIR/<target>/<name>.
"""
import importlib.util
import pathlib
import sys


def main():
    out = pathlib.Path(sys.argv[1])
    here = pathlib.Path(__file__).resolve().parent
    for module_path in sorted(here.glob("seeds_*.py")):
        spec = importlib.util.spec_from_file_location(module_path.stem, module_path)
        module = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(module)
        folder = out / module_path.stem[len("seeds_"):]
        folder.mkdir(parents=True, exist_ok=True)
        for name, data in module.seeds().items():
            (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
