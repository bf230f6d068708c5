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
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
