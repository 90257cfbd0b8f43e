#!/usr/bin/env python3
"""Writes the seed corpus: tiny headers for each verdict and each boundary."""
import os
import struct
import sys


def header(magic=b"MZ", lfarlc=0, lfanew=0, size=64):
    h = bytearray(64)
    h[0:2] = magic
    struct.pack_into("<H", h, 24, lfarlc)
    struct.pack_into("<I", h, 60, lfanew)
    return bytes(h) + bytes(max(0, size - 64)) if size >= 64 else bytes(h[:size])


SEEDS = {
    "empty": b"",
    "mz-only": b"MZ",
    "zm": b"ZM",
    "not-exe": b"hello, world\n",
    "dos-lfarlc-3f": header(lfarlc=0x3F, lfanew=0x80, size=0x100),
    "dos-lfanew-3f": header(lfarlc=0x40, lfanew=0x3F, size=0x100),
    "dos-lfanew-negative": header(lfarlc=0x40, lfanew=0xFFFFFFFF, size=0x100),
    "dos-past-end": header(lfarlc=0x40, lfanew=0x81, size=0x80),
    "win-at-end": header(lfarlc=0x40, lfanew=0x80, size=0x80),
    "win-lfanew-40": header(lfarlc=0x40, lfanew=0x40, size=0x40),
    "short-lfanew": header(lfarlc=0x40, lfanew=0x40, size=62),
}

if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus")
    os.makedirs(folder, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
