#!/usr/bin/env python3
"""Validates a JSON document against a JSON Schema, reading both strictly.

Usage: validate_json.py SCHEMA DOCUMENT. Exit 0 when valid; 1 with every error on stderr otherwise. The
reader refuses what a lenient one lets through: duplicate keys, NaN and Infinity, and bytes that are not
UTF-8, so a report a script would misread never passes.
"""
import json
import sys

import jsonschema


def strict_load(path):
    def no_duplicates(pairs):
        keys = [k for k, _ in pairs]
        duplicate = {k for k in keys if keys.count(k) > 1}
        if duplicate:
            raise ValueError(f"duplicate keys {sorted(duplicate)}")
        return dict(pairs)

    def no_constant(name):
        raise ValueError(f"{name} is not JSON")

    with open(path, "rb") as f:
        text = f.read().decode("utf-8")
    return json.loads(text, object_pairs_hook=no_duplicates, parse_constant=no_constant)


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        schema = strict_load(sys.argv[1])
        document = strict_load(sys.argv[2])
    except (ValueError, OSError) as e:
        print(f"{sys.argv[2]}: {e}", file=sys.stderr)
        return 1
    validator_class = jsonschema.validators.validator_for(schema)
    validator_class.check_schema(schema)
    errors = sorted(validator_class(schema).iter_errors(document), key=lambda e: list(e.path))
    for error in errors:
        where = "/".join(str(p) for p in error.absolute_path) or "(top)"
        print(f"{sys.argv[2]}: {where}: {error.message}", file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
