#!/usr/bin/env python3
"""The screen a terminal shows after the bytes of a typescript: each line as its last redraw left it.

Knows what hlx520-flash sends a terminal: carriage return, line feed, cursor up (ESC [ n A), clear line
(ESC [ 2 K, ESC [ K) and clear below (ESC [ J); other escape sequences are dropped.
Usage: render_screen.py TYPESCRIPT [COLUMNS]   (the screen on standard output, blank lines left out)
"""
import re
import sys


def render(data: str, columns: int) -> list:
    lines = [""]
    row = col = 0
    pos = 0
    while pos < len(data):
        match = re.compile(r"\x1b\[(\d*)([A-Za-z])").match(data, pos)
        if match:
            count, code = int(match.group(1) or "1"), match.group(2)
            if code == "A":
                row = max(0, row - count)
            elif code == "K":
                lines[row] = lines[row][:col] if match.group(1) in ("", "0") else ""
            elif code == "J":
                lines[row] = lines[row][:col]
                del lines[row + 1:]
            pos = match.end()
            continue
        c = data[pos]
        pos += 1
        if c == "\r":
            col = 0
        elif c == "\n":
            row += 1
            col = 0
            if row == len(lines):
                lines.append("")
        elif c >= " " and col < columns:
            line = lines[row].ljust(col)
            lines[row] = line[:col] + c + line[col + 1:]
            col += 1
    return lines


def main() -> None:
    with open(sys.argv[1], "rb") as f:
        data = f.read().decode("utf-8", "replace")
    columns = int(sys.argv[2]) if len(sys.argv) > 2 else 80
    for line in render(data, columns):
        if line.strip() and not line.startswith("Script "):
            print(line.rstrip())


if __name__ == "__main__":
    main()
