#!/usr/bin/env python3
"""Writes the sample macro library: "macro library.ini" (UTF-16LE) and the
macro files it names under macros/. Run from this folder after editing."""
import struct
from pathlib import Path

HERE = Path(__file__).resolve().parent

LCTRL, KEY_A, KEY_C, KEY_V, KEY_X, KEY_Z = 0xE0, 0x04, 0x06, 0x19, 0x1B, 0x1D


def wait(ms):
    return [0x88, ms] if ms <= 255 else [0x89, ms & 0xFF, ms >> 8]


def ctrl_chord(key):
    return [0x04, 0x83, LCTRL, *wait(10), 0x83, key, *wait(30), 0x84, key, *wait(10), 0x84, LCTRL]


def click(mask=0x01, hold=20):
    return [0x20 | mask, *wait(hold), 0x40 | mask]


def counted_loop(count, block):
    # mode, set counter (offset 1), block from offset 4, count down and jump back to 4
    return [0x04, 0x18, count & 0xFF, count >> 8, *block, 0x10, 0x04, 0x00]


def consumer(usage):
    return [0x85, usage & 0xFF, usage >> 8, *wait(50), 0x85, 0x00, 0x00]


LIBRARY = [
    ("Editing", [
        ("Copy", "copy.mf", ctrl_chord(KEY_C)),
        ("Paste", "paste.mf", ctrl_chord(KEY_V)),
        ("Cut", "cut.mf", ctrl_chord(KEY_X)),
        ("Select all", "select_all.mf", ctrl_chord(KEY_A)),
        ("Undo", "undo.mf", ctrl_chord(KEY_Z)),
    ]),
    ("Mouse", [
        ("Double click", "double_click.mf", [0x04, *click(), *wait(60), *click()]),
        ("Click 10 times", "click_10_times.mf", counted_loop(10, [*click(), *wait(80)])),
        ("Hold for autofire", "autofire.mf", [0x06, *click(), *wait(40)]),
    ]),
    ("Media", [
        ("Play/Pause", "play_pause.mf", [0x04, *consumer(0xCD)]),
        ("Volume up 5 steps", "volume_up_5.mf", counted_loop(5, [*consumer(0xE9), *wait(50)])),
        ("Mute", "mute.mf", [0x04, *consumer(0xE2)]),
    ]),
]


def macro_file(body):
    magic = "_@_MF5_"
    return (bytes([0xFF, 0xFE, 0xFF, len(magic)]) + magic.encode("utf-16-le")
            + struct.pack("<I", len(body)) + bytes(body))


def main():
    lines = ["; Vexmo macro library: cat=category, then str=name and file=macro file pairs"]
    for category, macros in LIBRARY:
        lines.append(f"cat={category}")
        for name, file, body in macros:
            lines.append(f"str={name}")
            lines.append(f"file=macros/{file}")
            (HERE / "macros" / file).write_bytes(macro_file(body))
    text = "\r\n".join(lines) + "\r\n"
    (HERE / "macro library.ini").write_bytes(b"\xff\xfe" + text.encode("utf-16-le"))


if __name__ == "__main__":
    main()
