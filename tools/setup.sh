#!/usr/bin/env bash
# Installs every Debian package that building, the demo and the tests need.
# Idempotent: installs only what is missing. As root it runs apt-get itself;
# otherwise it prints the exact command and stops.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  liblua5.1-0-dev libglfw3-dev libglew-dev libgl-dev libgl1-mesa-dri libx11-dev libxtst-dev
  libstb-dev libsdl2-dev libsndfile1-dev libkissfft-dev
  libfreetype-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-apps x11-utils x11-xkb-utils xkb-data imagemagick python3-pil apitrace sox libsox-fmt-all
  lua-check ffmpeg
  clang libclang-rt-14-dev
  nlohmann-json3-dev chromium
)

# npm comes with some builds of nodejs; Debian's own has it as a package.
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if [[ ${#missing[@]} -gt 0 ]]; then
  cmd="apt-get install -y --no-install-recommends ${missing[*]}"
  if [[ $(id -u) -ne 0 ]]; then
    echo "strobe needs these Debian packages. Run as root:"
    echo "  apt-get update && $cmd"
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $cmd
fi

# The trace viewer test opens captured files in speedscope's built viewer,
# kept outside the source tree (tests/profiler/trace_viewer_test.py).
tools_dir=${STROBE_TOOLS_DIR:-/usr/local/share/strobe-tools}
speedscope_version=1.25.0
if [[ ! -f "$tools_dir/node_modules/speedscope/dist/release/index.html" ]] ||
  ! grep -q "\"version\": \"$speedscope_version\"" "$tools_dir/node_modules/speedscope/package.json"; then
  mkdir -p "$tools_dir"
  echo "Installing speedscope $speedscope_version into $tools_dir"
  npm install --prefix "$tools_dir" --no-audit --no-fund --loglevel=error "speedscope@$speedscope_version"
fi
