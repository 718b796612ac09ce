#!/usr/bin/env python3
"""Holds the engine's #includes to its layers.

check-layers.py [source folder]   (default: src/ beside this script)

Reads <source folder>/layers.txt and checks every file under the folder:
  - an include of another engine file names a layer of the same or a lower
    rank (and not another layer of the same rank);
  - the platform libraries (SDL, OpenGL, OpenAL, FFmpeg, Bullet, the image
    codecs) are included only under platform/, Lua's headers only under
    script/ and gameapi/.
Each breach is printed with the rule it breaks; the exit status is 1 when
there is any.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.inl')

# Third-party headers and the folders that may include them.
LIBRARIES = [
    (re.compile(r'^(SDL2/)?SDL[_.a-zA-Z0-9]*\.h$'), 'SDL', ('platform/',)),
    (re.compile(r'^(epoxy|GL|GLES\d*|EGL)/'), 'OpenGL', ('platform/',)),
    (re.compile(r'^AL/'), 'OpenAL', ('platform/',)),
    (re.compile(r'^lib(avformat|avcodec|avutil|swscale|swresample|avfilter|avdevice)/'), 'FFmpeg', ('platform/',)),
    (re.compile(r'^(bullet/|bt[A-Z][A-Za-z0-9]*\.h$|Bullet[A-Za-z]*/|LinearMath/)'), 'Bullet', ('platform/',)),
    (re.compile(r'^(lua\.h|lua\.hpp|lauxlib\.h|lualib\.h|luaconf\.h|lua5\.1/)'), 'Lua', ('script/', 'gameapi/')),
    (re.compile(r'^(jpeglib\.h|stb_image[_a-z]*\.h)$'), 'the image codecs', ('platform/',)),
]


def read_layers(src):
    """[(rank, name, [entries])] in file order."""
    layers = []
    with open(os.path.join(src, 'layers.txt'), encoding='utf-8') as f:
        for line in f:
            line = line.split('#', 1)[0].split()
            if not line:
                continue
            layers.append((int(line[0]), line[1], line[2:]))
    return layers


def layer_of(path, layers):
    """The layer of a path relative to src/: the longest entry that covers it."""
    stem = os.path.splitext(path)[0]
    best = None
    for rank, name, entries in layers:
        for entry in entries:
            if entry.endswith('/'):
                hit = path.startswith(entry)
                # A file's own entry outranks any folder.
                weight = len(entry)
            else:
                hit = stem == entry
                weight = 10000
            if hit and (best is None or weight > best[0]):
                best = (weight, rank, name)
    return None if best is None else (best[1], best[2])


def check(src):
    layers = read_layers(src)
    order = ' < '.join(
        ', '.join(n for r, n, _ in layers if r == rank)
        for rank in sorted({r for r, _, _ in layers}))
    breaches = []
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            full = os.path.join(root, name)
            path = os.path.relpath(full, src).replace(os.sep, '/')
            own = layer_of(path, layers)
            with open(full, encoding='utf-8', errors='replace') as f:
                for number, text in enumerate(f, 1):
                    m = INCLUDE.match(text)
                    if not m:
                        continue
                    target = m.group(2)
                    close = '"' if m.group(1) == '"' else '>'
                    where = f'{os.path.relpath(full)}:{number}: #include {m.group(1)}{target}{close}'
                    for pattern, library, allowed in LIBRARIES:
                        if pattern.search(target) and not path.startswith(allowed):
                            breaches.append(f'{where}\n    {library} is included only under '
                                            f'{" and ".join("src/" + a for a in allowed)}')
                    if m.group(1) != '"' or own is None:
                        continue
                    theirs = layer_of(target, layers)
                    if theirs is None or theirs == own:
                        continue
                    if theirs[0] > own[0] or (theirs[0] == own[0] and theirs[1] != own[1]):
                        relation = 'above' if theirs[0] > own[0] else 'beside'
                        breaches.append(f'{where}\n    layer {own[1]} may not include layer {theirs[1]}, '
                                        f'which is {relation} it (order: {order})')
    return breaches


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'src')
    breaches = check(src)
    for b in breaches:
        print(b, file=sys.stderr)
    if breaches:
        print(f'{len(breaches)} include(s) break the layering (see {os.path.join(src, "layers.txt")})',
              file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
