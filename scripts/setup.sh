#!/usr/bin/env bash
# Installs what building, testing and CI need (Debian 12), skipping the
# packages already installed: on a machine that has them all it changes
# nothing and needs no network. Run as root (or under sudo).
set -euo pipefail

packages=(g++ cmake ninja-build libgtest-dev libgmock-dev libbenchmark-dev libmnl-dev
          nlohmann-json3-dev iptables iproute2 kmod procps git clang-format clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y "${missing[@]}"
fi
