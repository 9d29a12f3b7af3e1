#!/usr/bin/env python3
"""Puts the named entries of every resource directory of a Windows program in the order the
loader's binary search expects: by their upper-case names as UTF-16 code units, a name before
the longer names it begins. The linker merges the resource sections of several .rc files with
"_" sorted before the letters, so names such as D_GR_CUB were not found by FindResource.

Usage: sort-resources.py FILE...   (a program or DLL; rewritten in place when out of order)
"""
import struct
import sys


def resource_section(data):
    pe = struct.unpack_from('<I', data, 0x3C)[0]
    if data[pe:pe + 4] != b'PE\0\0':
        raise ValueError('not a PE file')
    sections = struct.unpack_from('<H', data, pe + 6)[0]
    optional_size = struct.unpack_from('<H', data, pe + 20)[0]
    magic = struct.unpack_from('<H', data, pe + 24)[0]
    directories = pe + 24 + (96 if magic == 0x10B else 112)
    rva, size = struct.unpack_from('<II', data, directories + 2 * 8)
    if not rva or not size:
        return None
    table = pe + 24 + optional_size
    for i in range(sections):
        _, virtual_size, address, raw_size, raw = struct.unpack_from('<8sIIII', data, table + 40 * i)
        if address <= rva < address + max(virtual_size, raw_size):
            return raw + (rva - address)
    raise ValueError('resource directory outside every section')


def sort_directory(data, base, offset, seen):
    """Sorts the named entries of the directory at `offset` and of those below it; the number of
    tables it reordered."""
    if offset in seen:
        raise ValueError('resource directory loops')
    seen.add(offset)
    named, numbered = struct.unpack_from('<HH', data, base + offset + 12)
    first = base + offset + 16
    entries = [struct.unpack_from('<II', data, first + 8 * k) for k in range(named + numbered)]

    def key(entry):
        string = base + (entry[0] & 0x7FFFFFFF)
        length = struct.unpack_from('<H', data, string)[0]
        units = struct.unpack_from('<%dH' % length, data, string + 2)
        return tuple(ord(chr(u).upper()) if u < 0x80 else u for u in units)

    changed = 0
    ordered = sorted(entries[:named], key=key)
    if ordered != entries[:named]:
        for k, entry in enumerate(ordered):
            struct.pack_into('<II', data, first + 8 * k, *entry)
        changed = 1
    for _, target in entries:
        if target & 0x80000000:
            changed += sort_directory(data, base, target & 0x7FFFFFFF, seen)
    return changed


def main(paths):
    for path in paths:
        with open(path, 'rb') as f:
            data = bytearray(f.read())
        base = resource_section(data)
        if base is None:
            continue
        if sort_directory(data, base, 0, set()):
            with open(path, 'wb') as f:
                f.write(data)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
