#!/usr/bin/env bash
# Runs the shipped 32-bit build as players run it: in a virtual machine (QEMU's software emulation, so it
# works on machines that start no 32-bit program themselves), whose Debian guest runs the programs under
# 32-bit Wine in a 64-bit prefix (WoW64) and, when asked, in a 32-bit prefix too.
#   bash scripts/vm.sh
# builds what it needs (the 32-bit tree's end-to-end scenarios and demo), makes the guest's image when its
# cache has none made by this recipe (scripts/vm-image.sh), boots it with no network, shares the project
# folder with it, runs scripts/vm-guest.sh inside and powers it off. Exits non-zero when anything failed.
#   IVL3_VM_PREFIXES="wow64 win32"   the prefixes to run in, in order (default: wow64)
#   IVL3_VM_CACHE=FOLDER             where images are kept (default: ~/.cache/ivl3-vm)
#   IVL3_VM_LIMIT=SECONDS            the time limit of the guest's whole run (default 2400)
#   IVL3_VM_FILTER=PATTERN           runs only these of the smoke scenarios (a GoogleTest filter)
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=build/windows
results=$build/vm
cache=${IVL3_VM_CACHE:-$HOME/.cache/ivl3-vm}
prefixes=${IVL3_VM_PREFIXES:-wow64}
limit=${IVL3_VM_LIMIT:-2400}

fail() {
  echo "vm: $*" >&2
  exit 1
}

seconds_since() { echo $(( $(date +%s) - $1 )); }

bash scripts/setup.sh >/dev/null || fail "the set-up of this machine's packages failed (scripts/setup.sh)"
[ "$(id -u)" -eq 0 ] || fail "making and booting the guest needs root (debootstrap, chroot, a 9p share)"

began=$(date +%s)
if ! { cmake --preset windows >/dev/null &&
  cmake --build --preset windows --target e2e_tests demo_installation; } >"$root/build/vm-build.log" 2>&1; then
  tail -n 30 "$root/build/vm-build.log" >&2
  fail "the 32-bit build failed (build/vm-build.log)"
fi
echo "vm: 32-bit build ready in $(seconds_since "$began") s"

# The image: one per recipe (the image script and the boot it uses), named by the recipe's digest; older
# ones are removed once a new one is made.
recipe=$(cat scripts/vm-image.sh scripts/vm-qemu.sh | sha256sum | cut -c1-16)
image=$cache/$recipe
mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9
if [ ! -f "$image/ready" ]; then
  began=$(date +%s)
  echo "vm: making the guest image $image (no cached image of this recipe)"
  bash scripts/vm-image.sh "$image.new" || { rm -rf "$image.new"; fail "the guest image could not be made"; }
  rm -rf "$image"
  mv "$image.new" "$image"
  touch "$image/ready"
  find "$cache" -mindepth 1 -maxdepth 1 -type d ! -name "$recipe" -exec rm -rf {} +
  echo "vm: image made in $(seconds_since "$began") s"
else
  echo "vm: the cached guest image $image"
fi
echo "vm: image $(du -sh "$image/root.img" | cut -f1) in use of $(du -sh --apparent-size "$image/root.img" | cut -f1)"

rm -rf "$results"
mkdir -p "$results" "$build/wine" "$build/e2e-fixtures"
echo "$prefixes" >"$results/prefixes"
[ -z "${IVL3_VM_FILTER:-}" ] || echo "$IVL3_VM_FILTER" >"$results/filter"

# shellcheck source=scripts/vm-qemu.sh
source scripts/vm-qemu.sh
began=$(date +%s)
echo "vm: booting the guest (time limit $limit s; its console: $results/console.log)"
vm_boot "$image" "$root" scripts/vm-guest.sh "$results/guest-status" "$limit" "$results/console.log" \
  >"$results/qemu.log" 2>&1
qemu_status=$?
echo "vm: the guest ran for $(seconds_since "$began") s"

status=0
if [ "$qemu_status" = 124 ] || [ "$qemu_status" = 137 ]; then
  echo "vm: the guest did not finish within $limit s" >&2
  status=1
elif [ "$qemu_status" != 0 ]; then
  echo "vm: qemu ended with exit code $qemu_status: $(tail -n 3 "$results/qemu.log")" >&2
  status=1
fi
guest_status=$(cat "$results/guest-status" 2>/dev/null)
if [ -z "$guest_status" ]; then
  echo "vm: the guest left no result; the end of its console:" >&2
  tail -n 30 "$results/console.log" >&2
  status=1
elif [ "$guest_status" != 0 ]; then
  echo "vm: the smoke suite failed in the guest" >&2
  status=1
fi
python3 scripts/vm-report.py "$results" $prefixes || status=1
exit "$status"
