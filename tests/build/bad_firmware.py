#!/usr/bin/env python3
"""Makes a table of firmware files from a good S-record image: each one spoiled in one way the updater
(or a release) refuses, with the line and the reason its refusal must name.

  bad_firmware.py GOOD.mot FOLDER   writes FOLDER/<case>.mot and prints "<case>|<line>|<reason regex>" lines
"""
import pathlib
import sys


def s2(address, data):
    """One S2 line with a correct checksum."""
    body = bytes([len(data) + 4, address >> 16 & 0xFF, address >> 8 & 0xFF, address & 0xFF]) + data
    return "S2" + body.hex().upper() + "%02X" % (0xFF - sum(body) & 0xFF) + "\r\n"


def parse(line):
    """(address, data) of an S2 line."""
    raw = bytes.fromhex(line[2:].strip())
    return raw[1] << 16 | raw[2] << 8 | raw[3], raw[4:-1]


def patched(lines, address, new):
    """The lines with the bytes at address replaced (within one S2 record)."""
    out = []
    for line in lines:
        if line.startswith("S2"):
            start, data = parse(line)
            if start <= address < start + len(data):
                at = address - start
                data = data[:at] + new + data[at + len(new):]
                line = s2(start, data)
        out.append(line)
    return out


def line_of(lines, address):
    for number, line in enumerate(lines, 1):
        if line.startswith("S2"):
            start, data = parse(line)
            if start <= address < start + len(data):
                return number
    raise SystemExit("no record holds 0x%06X" % address)


def main():
    good, folder = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    folder.mkdir(parents=True, exist_ok=True)
    lines = good.read_bytes().decode("ascii").splitlines(keepends=True)
    cases = []

    def case(name, text, line, reason):
        (folder / (name + ".mot")).write_bytes("".join(text).encode("ascii"))
        cases.append("%s|%s|%s" % (name, line, reason))

    bad = list(lines)
    bad[4] = bad[4][:-4] + ("00" if not bad[4][-4:-2] == "00" else "01") + "\r\n"
    case("checksum", bad, 5, "checksum 0x0[01] does not match the record's bytes")

    bad = list(lines)
    bad.insert(3, "S3090000800001020304E6\r\n")
    case("record-type", bad, 4, "record type S3: only S0, S2")

    bad = list(lines)
    bad.insert(3, lines[1])  # the first record again after the second: it reaches back before the open one
    case("unpackable", bad, 0, "the low area's records cannot be packed near 0x000400")

    bad = list(lines)
    bad.insert(3, s2(0x100000, b"\x01\x02\x03\x04"))
    case("outside", bad, 4, r"address 0x100000 is outside the flash \(0x000001 to 0x0FFFFF\)")

    bad = patched(lines, 0x01FE00, b"ZR-7000 ")
    case("other-model", bad, 0, "another model's firmware: the identification text at 0x01FE00 reads \"ZR-7000 ")

    bad = [l for l in lines if not (l.startswith("S2") and 0x01FE00 <= parse(l)[0] < 0x01FE80)]
    case("no-identity", bad, 0, "no identification block at 0x01FE00: the model's identity is missing")

    bad = patched(lines, 0x01FE30, bytes(8))
    case("no-version", bad, 0, "the version text at 0x01FE30 is not 8 printable characters")

    case("empty", [], 0, "the file is empty")

    bad = lines[:-1]
    case("no-end", bad, 0, r"the text ends before its end record \(S5, S7 or S8\)")
    print("\n".join(cases))


if __name__ == "__main__":
    main()
