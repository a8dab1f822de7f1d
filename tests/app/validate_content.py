#!/usr/bin/env python3
"""Validates content files against the JSON Schema that `keyhole schema` writes.

    validate_content.py SCHEMA PATH...

Each PATH is a .json file or a folder searched for them. Content files carry // and /* */
comments; they are taken out (outside strings) before the file is read as JSON. Prints one line
per fault and exits 1 when there is any, 0 when every file is valid.
"""
import json
import pathlib
import sys

import jsonschema


def strip_comments(text):
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    schema = json.loads(pathlib.Path(argv[1]).read_text(encoding="utf-8"))
    jsonschema.Draft7Validator.check_schema(schema)
    validator = jsonschema.Draft7Validator(schema)
    files = []
    for name in argv[2:]:
        path = pathlib.Path(name)
        files += sorted(path.rglob("*.json")) if path.is_dir() else [path]
    faults = 0
    for file in files:
        try:
            document = json.loads(strip_comments(file.read_text(encoding="utf-8")))
        except ValueError as error:
            print(f"{file}: not JSON: {error}")
            faults += 1
            continue
        for error in sorted(validator.iter_errors(document), key=lambda e: list(e.absolute_path)):
            where = "/".join(str(part) for part in error.absolute_path)
            print(f"{file}: {where}: {error.message[:300]}")
            faults += 1
    print(f"{len(files)} files, {faults} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
