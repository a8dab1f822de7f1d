#!/usr/bin/env bash
# Synthesises the demo's sound clips with sox: "loop1" (four plucked chords, one second each,
# every chord fading out so the track loops without a click) and "Tap the screen" (a short click).
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
i=0
for chord in "A2 C4 E4" "F2 A3 C4" "C3 E4 G4" "G2 B3 D4"; do
  set -- $chord
  sox -n -r 16000 -b 16 -c 1 "$work/seg$i.wav" synth 1 pluck "$1" pluck "$2" pluck "$3" \
    remix 1-3 gain -n -6 fade q 0.005 1 0.3
  i=$((i + 1))
done
sox "$work"/seg0.wav "$work"/seg1.wav "$work"/seg2.wav "$work"/seg3.wav loop1.wav
sox -n -r 16000 -b 16 -c 1 "Tap the screen.wav" synth 0.06 sine 1800 noise remix 1-2 gain -n -3 \
  fade q 0.002 0.06 0.05
