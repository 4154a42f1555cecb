#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and runs with.
# This is the one place that lists them; it does nothing when all are present.
set -euo pipefail

packages=(
  # build
  cmake ninja-build pkg-config ccache g++ make
  # scripting, containers, fibers
  liblua5.1-0-dev libboost-dev libboost-context-dev
  # data formats
  libprotobuf-dev protobuf-compiler libtinyxml-dev zlib1g-dev libpng-dev
  libjpeg62-turbo-dev libopenjp2-7-dev libfreetype-dev libsodium-dev
  # sound and movies
  libogg-dev libvorbis-dev libopenal-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
  # physics
  libbox2d-dev
  # window, input, presentation
  libsdl2-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # real-window checks
  xvfb xauth x11-utils x11-apps libx11-dev
  # fuzz targets; clang-query for the float-to-integer check (FloatCasts)
  clang-14 libclang-rt-14-dev clang-tools-14
  # links
  xdg-utils
  # fonts for the demo data and tests
  fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
