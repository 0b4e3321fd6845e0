# Sourced by scripts/vm.sh and scripts/vm-image.sh: boots the guest of an image folder under QEMU's
# software emulation, with a shared folder, until its job has ended and it has powered off.
#   vm_boot IMAGE SHARE JOB STATUS LIMIT CONSOLE [snapshot|persistent]
# JOB and STATUS are paths below SHARE (the guest mounts it at the same path): the script the guest runs,
# and the file in which it leaves the script's exit code. Returns qemu's exit code, 124 when LIMIT seconds
# ran out. "snapshot" (the default) keeps the image as it is: the guest's writes are dropped at its end.
#
# -cpu max,smap=off: with SMAP on, QEMU 7.2's emulation gets the return that 32-bit Wine uses wrong and the
# guest's kernel kills every 32-bit Wine process. -nic none: the guest has loopback only.
vm_boot() {
  local image=$1 share=$2 job=$3 status=$4 limit=$5 console=$6 disk_mode=${7:-snapshot} snapshot=on
  [ "$disk_mode" = persistent ] && snapshot=off
  timeout -k 30 "$limit" qemu-system-x86_64 \
    -accel tcg,thread=multi -smp 2 -m 4G -cpu max,smap=off \
    -nic none -nographic -no-reboot -serial "file:$console" -monitor none \
    -kernel "$image/vmlinuz" -initrd "$image/initrd.img" \
    -append "root=/dev/vda rw console=ttyS0 quiet init=/sbin/ivl3-vm-init ivl3.share=$share ivl3.job=$job ivl3.status=$status" \
    -drive "file=$image/root.img,format=raw,if=virtio,snapshot=$snapshot" \
    -virtfs "local,path=$share,mount_tag=ivl3share,security_model=none,id=ivl3share" \
    </dev/null
}
