#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing (Qt 6 and a CJK font for
# the form programs' windows, ALSA for their sounds; VTK 9 and the virtual X server Xvfb for studio's views; TetGen,
# library and program, for the tetrahedral mesher job's adapter in tools/ and its benchmark; CalculiX's ccx for the
# analysis solver's adapter in tools/ (strace for its test that kills a run at each rename); Slurm and munge for the batch server's Slurm runner and the private cluster
# its tests start, iproute2 for the tests' private network namespace; clang for the check that the fuzz build's
# compiler takes every source; GDCM, library and tools, OpenJPEG (its JPEG 2000 codec), zlib and DCMTK for the DICOM
# reader's decoding program and deflated files, and its tests' encoders).
set -euo pipefail
PKGS=(cmake libgdcm-dev libopenjp2-7-dev libgdcm-tools dcmtk zlib1g-dev ninja-build g++ clang libgtest-dev libgmock-dev libbenchmark-dev libboost-dev libopencv-dev python3 python3-numpy python3-pydicom python3-gdcm python3-vtk9 python3-opencv python3-scipy gfortran
      qt6-base-dev qt6-qpa-plugins libasound2-dev fonts-noto-cjk libvtk9-dev xvfb libtet1.5-dev tetgen calculix-ccx strace
      slurm-wlm munge iproute2 libtiff-dev)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Another apt or dpkg (a fresh machine's daily update, a set-up started beside this one) may hold the package
# locks: both steps wait for them, saying so, up to ten minutes. apt-get waits for dpkg's lock by its own option;
# the package lists' lock of its update it does not wait for, so the update is tried again while another holds it.
LOCK_WAIT=600
apt_update() {
  local waited=0 said
  while ! said=$($SUDO apt-get -o DPkg::Lock::Timeout=$LOCK_WAIT update -qq 2>&1); do
    if ! grep -q "Could not get lock" <<<"$said" || [ $waited -ge $LOCK_WAIT ]; then
      echo "$said" >&2
      return 1
    fi
    [ $waited -eq 0 ] && echo "waiting for the package lists' lock, which another apt or dpkg holds (at most $((LOCK_WAIT / 60)) minutes)"
    sleep 5
    waited=$((waited + 5))
  done
  [ -z "$said" ] || echo "$said"
}
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  echo "(where another apt or dpkg holds the package lock, this waits for it, at most $((LOCK_WAIT / 60)) minutes)"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  apt_update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=$LOCK_WAIT install -y -qq "${missing[@]}"
fi
