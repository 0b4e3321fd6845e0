#!/usr/bin/env bash
# Makes the virtual machine in which the shipped 32-bit programs run as players run them: a Debian 12
# guest with its kernel, 32-bit and 64-bit Wine, a virtual display and the test servers, as one disk image.
#   bash scripts/vm-image.sh FOLDER
# leaves FOLDER/vmlinuz, FOLDER/initrd.img and FOLDER/root.img (raw ext4, sparse). Everything comes from
# Debian's packages, installed into a folder on this machine (debootstrap, then apt in a chroot): the guest
# itself never needs a network. Runs as root. scripts/vm.sh calls it when its cache holds no image made by
# this very file: any change here makes a new image.
set -euo pipefail
folder=$1
mirror=${IVL3_VM_MIRROR:-http://deb.debian.org/debian}
security_mirror=${IVL3_VM_SECURITY_MIRROR:-http://deb.debian.org/debian-security}

# What the guest needs and nothing more: no init system (the guest's first process is our own script), no
# recommended packages.
base_packages=linux-image-amd64,kmod,iproute2,procps,ca-certificates
guest_packages=(
  wine wine64 wine32:i386 fonts-wine
  xvfb xauth imagemagick
  python3 python3-pyftpdlib nginx-light
)

root=$folder/root
rm -rf "$folder"
mkdir -p "$root"

mounted=()
unmount_all() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
}
trap unmount_all EXIT

echo "vm-image: debootstrap of the guest's base system"
debootstrap --variant=minbase --arch=amd64 --include="$base_packages" bookworm "$root" "$mirror" \
  >"$folder/debootstrap.log" 2>&1 || { tail -n 20 "$folder/debootstrap.log" >&2; exit 1; }

cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb $security_mirror bookworm-security main
EOF
# No service may start inside the chroot while packages are installed.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
cp /etc/resolv.conf "$root/etc/resolv.conf"
for place in proc sys dev dev/pts; do
  mount --bind "/$place" "$root/$place"
  mounted+=("$root/$place")
done

echo "vm-image: 32-bit and 64-bit Wine and the test servers"
chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive bash -euc '
  dpkg --add-architecture i386
  apt-get update -q
  apt-get install -y -q --no-install-recommends '"${guest_packages[*]}"'
  apt-get clean
  rm -rf /var/lib/apt/lists/*
' >"$folder/packages.log" 2>&1 || { tail -n 20 "$folder/packages.log" >&2; exit 1; }
unmount_all
mounted=()
rm -f "$root/usr/sbin/policy-rc.d" "$root/etc/resolv.conf"

# The guest's first process: mounts what a system without an init system lacks, the shared folder at the
# same path as on this machine (so that every path in the build tree holds in both), runs the job named on
# the kernel's command line and powers off. The job's exit code is left in the shared folder.
cat >"$root/sbin/ivl3-vm-init" <<'EOF'
#!/bin/bash
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8
mountpoint -q /proc || mount -t proc proc /proc
mountpoint -q /sys || mount -t sysfs sysfs /sys
mountpoint -q /dev || mount -t devtmpfs devtmpfs /dev
mkdir -p /dev/pts /dev/shm
mount -t devpts devpts /dev/pts
mount -t tmpfs tmpfs /dev/shm
mount -t tmpfs tmpfs /run
mount -t tmpfs -o mode=1777 tmpfs /tmp
ip link set lo up
for word in $(cat /proc/cmdline); do
  case $word in
    ivl3.share=*) share=${word#ivl3.share=} ;;
    ivl3.job=*) job=${word#ivl3.job=} ;;
    ivl3.status=*) status_file=${word#ivl3.status=} ;;
  esac
done
status=1
modprobe 9pnet_virtio && modprobe 9p
mkdir -p "$share"
if mount -t 9p -o trans=virtio,version=9p2000.L,msize=524288 ivl3share "$share"; then
  echo "ivl3-vm: running $share/$job"
  (cd "$share" && bash "$share/$job") </dev/null
  status=$?
  echo "$status" >"$share/$status_file"
  umount "$share"
fi
sync
echo "ivl3-vm: the job ended with exit code $status; powering off"
echo 1 >/proc/sys/kernel/sysrq
echo o >/proc/sysrq-trigger
sleep 60
EOF
chmod 755 "$root/sbin/ivl3-vm-init"
echo ivl3-vm >"$root/etc/hostname"

cp "$(readlink -f "$root/vmlinuz")" "$folder/vmlinuz"
cp "$(readlink -f "$root/initrd.img")" "$folder/initrd.img"
echo "vm-image: writing the disk image"
size_mb=$(( $(du -sm "$root" | cut -f1) + 3072 ))
mke2fs -q -t ext4 -L ivl3vm -d "$root" "$folder/root.img" "${size_mb}M"
rm -rf "$root"

# A 64-bit Wine prefix, made once in the guest and kept in the image: making one takes minutes under
# emulation. Each run copies it and does its own set-up on the copy (scripts/wine-env.sh).
echo "vm-image: making the guest's prefix template"
cat >"$folder/bake.sh" <<'EOF'
export WINEPREFIX=/var/ivl3/template-wow64 WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winealsa.drv,winepulse.drv=d"
mkdir -p /var/ivl3
/usr/lib/wine/wine64 wineboot -i
wineserver -w
test -d "$WINEPREFIX/drive_c/windows/syswow64" && test -f "$WINEPREFIX/system.reg"
EOF
# shellcheck source=scripts/vm-qemu.sh
source "$(dirname "$0")/vm-qemu.sh"
vm_boot "$folder" "$folder" bake.sh bake-status 1800 "$folder/bake-console.log" persistent >"$folder/bake-qemu.log" 2>&1
[ "$(cat "$folder/bake-status" 2>/dev/null)" = 0 ] || {
  echo "vm-image: the prefix template could not be made (the guest's console: $folder/bake-console.log)" >&2
  tail -n 20 "$folder/bake-console.log" >&2
  exit 1
}
echo "vm-image: made $(du -sh --apparent-size "$folder/root.img" | cut -f1) (in use $(du -sh "$folder/root.img" | cut -f1))"
