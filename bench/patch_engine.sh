#!/usr/bin/env bash
# Our patch engine against xdelta3 and bsdiff on three pairs made on the spot: a large binary with small
# scattered changes, a text tree of many files, and random data with edits. Prints patch sizes and build and
# apply times, all measured in this run; asserts nothing. Our patches are applied by patchapply, which runs
# the passes, reader and decoder of patchw32.dll natively: row "ours" forces every new file to the disk
# before it replaces the old one, as the library does; row "ours-nf" leaves them to the system cache, as
# xdelta3 and bspatch do, so the engines themselves compare. xdelta3 and bsdiff work on single files, so the
# trees are given to them as tar files (the time to pack and unpack is not counted).
#   bash bench/patch_engine.sh [host build folder]   (default build/bench-host, configured Release here)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build/bench-host}
python=/usr/bin/python3

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DIVL3_TOOLS_ONLY=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j2 --target patchbuild patchapply >/dev/null
patchbuild="$build/patchkit/patchbuild"
patchapply="$build/patchkit/patchapply"
for program in xdelta3 bsdiff bspatch; do
  command -v "$program" >/dev/null || { echo "bench: $program is not installed" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The pairs: OLD and NEW folders for us, OLD.bin and NEW.bin files for the others.
"$python" - "$work" <<'EOF'
import os, random, sys, glob
work = sys.argv[1]
rng = random.Random(20240501)

def edit(data, edits, rng):
    data = bytearray(data)
    for _ in range(edits):
        at = rng.randrange(len(data))
        kind = rng.randrange(3)
        n = rng.randint(1, 16)
        if kind == 0:
            data[at:at + n] = bytes(rng.randrange(256) for _ in range(len(data[at:at + n])))
        elif kind == 1:
            data[at:at] = bytes(rng.randrange(256) for _ in range(n))
        else:
            del data[at:at + n]
    return bytes(data)

def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)

# 1. A large binary: real shared libraries of this machine put together, about 40 MB.
blob = bytearray()
for lib in sorted(glob.glob('/usr/lib/x86_64-linux-gnu/*.so*')):
    if os.path.isfile(lib) and not os.path.islink(lib):
        blob += open(lib, 'rb').read()
    if len(blob) >= 40 << 20:
        break
old = bytes(blob[:40 << 20])
write(f'{work}/binary/old/game.big', old)
write(f'{work}/binary/new/game.big', edit(old, 300, rng))

# 2. A text tree: C++ headers, a tenth of them edited, some deleted, some added.
headers = sorted(p for p in glob.glob('/usr/include/c++/12/**/*', recursive=True) if os.path.isfile(p))
extra = sorted(p for p in glob.glob('/usr/include/linux/*.h') if os.path.isfile(p))[:40]
for i, path in enumerate(headers):
    rel = os.path.relpath(path, '/usr/include/c++/12')
    text = open(path, 'rb').read()
    write(f'{work}/text/old/{rel}', text)
    if i % 37 == 5:
        continue  # deleted
    if i % 10 == 3 and text:
        lines = text.split(b'\n')
        for _ in range(3):
            at = rng.randrange(len(lines))
            lines.insert(at, b'// changed in this version: ' + str(rng.randrange(10**6)).encode())
        text = b'\n'.join(lines)
    write(f'{work}/text/new/{rel}', text)
for path in extra:
    write(f'{work}/text/new/added/{os.path.basename(path)}', open(path, 'rb').read())

# 3. Random data with edits.
old = rng.randbytes(20 << 20)
write(f'{work}/random/old/data.bin', old)
write(f'{work}/random/new/data.bin', edit(old, 200, rng))
EOF

for pair in binary text random; do
  for side in old new; do
    if [ "$pair" = text ]; then
      tar --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner -C "$work/$pair/$side" -cf "$work/$pair/$side.bin" .
    else
      cp "$work/$pair/$side"/* "$work/$pair/$side.bin"
    fi
  done
done

now() { date +%s.%N; }
elapsed() { "$python" -c "import sys; print('%.3f' % (float(sys.argv[2]) - float(sys.argv[1])))" "$1" "$2"; }
size() { stat -c %s "$1"; }

printf '%-7s %-8s %12s %9s %9s\n' pair tool patch_bytes build_s apply_s
for pair in binary text random; do
  dir="$work/$pair"
  # ours
  t0=$(now); "$patchbuild" "$dir/old" "$dir/new" "$dir/ours.patch" >/dev/null; t1=$(now)
  cp -r "$dir/old" "$dir/ours-applied"
  t2=$(now); "$patchapply" "$dir/ours.patch" "$dir/ours-applied"; t3=$(now)
  diff -r "$dir/ours-applied" "$dir/new" >/dev/null || echo "ours: $pair applied wrongly" >&2
  printf '%-7s %-8s %12s %9s %9s\n' "$pair" ours "$(size "$dir/ours.patch")" "$(elapsed "$t0" "$t1")" "$(elapsed "$t2" "$t3")"
  cp -r "$dir/old" "$dir/ours-nf-applied"
  t2=$(now); "$patchapply" --no-flush "$dir/ours.patch" "$dir/ours-nf-applied"; t3=$(now)
  diff -r "$dir/ours-nf-applied" "$dir/new" >/dev/null || echo "ours-nf: $pair applied wrongly" >&2
  printf '%-7s %-8s %12s %9s %9s\n' "$pair" ours-nf "" "" "$(elapsed "$t2" "$t3")"
  # xdelta3 with its defaults
  t0=$(now); xdelta3 -e -f -s "$dir/old.bin" "$dir/new.bin" "$dir/x.patch"; t1=$(now)
  t2=$(now); xdelta3 -d -f -s "$dir/old.bin" "$dir/x.patch" "$dir/x.out"; t3=$(now)
  cmp -s "$dir/x.out" "$dir/new.bin" || echo "xdelta3: $pair applied wrongly" >&2
  printf '%-7s %-8s %12s %9s %9s\n' "$pair" xdelta3 "$(size "$dir/x.patch")" "$(elapsed "$t0" "$t1")" "$(elapsed "$t2" "$t3")"
  # bsdiff
  t0=$(now); bsdiff "$dir/old.bin" "$dir/new.bin" "$dir/b.patch"; t1=$(now)
  t2=$(now); bspatch "$dir/old.bin" "$dir/b.out" "$dir/b.patch"; t3=$(now)
  cmp -s "$dir/b.out" "$dir/new.bin" || echo "bsdiff: $pair applied wrongly" >&2
  printf '%-7s %-8s %12s %9s %9s\n' "$pair" bsdiff "$(size "$dir/b.patch")" "$(elapsed "$t0" "$t1")" "$(elapsed "$t2" "$t3")"
done
