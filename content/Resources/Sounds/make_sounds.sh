#!/usr/bin/env bash
# Synthesises the demo's sound clips with sox (16 kHz, 16-bit mono):
#   loop1, loop2     the two music loops: four plucked chords of one second each, every chord
#                    fading out so the track loops without a click (loop2 is slower, in a minor key)
#   Tap the screen   a short click (buttons, the mentor)
#   pickup           an item taken: a quick rising blip
#   combine          two items joined: two bell tones
#   locked           a locked door or drawer rattled: two dull knocks
#   door             a door swinging open: a low creak
#   drawer           wood sliding: a short brown-noise swish
#   rustle           leaves or paper: a soft pink-noise puff
#   unlock           a lock giving way: click, clack and a ring
#   treasure         a level's golden key found: a bright three-note sparkle
#   win              a level solved: a rising arpeggio
#   water            water poured: a bubbling noise
#   grow             something growing fast: a rising whistle with a wobble
#   cuckoo           a cuckoo clock's call: two falling tones
#   bell             a tower bell striking four
#   note_c .. note_a the toy piano's keys: C, D, E, G and A, plucked
#   drum             a symbol drum turned one step: a wooden clack
#   strike           a match struck: a short hiss
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fmt=(-r 16000 -b 16 -c 1)

i=0
for chord in "A2 C4 E4" "F2 A3 C4" "C3 E4 G4" "G2 B3 D4"; do
  set -- $chord
  sox -n "${fmt[@]}" "$work/seg$i.wav" synth 1 pluck "$1" pluck "$2" pluck "$3" \
    remix 1-3 gain -n -6 fade q 0.005 1 0.3
  i=$((i + 1))
done
sox "$work"/seg0.wav "$work"/seg1.wav "$work"/seg2.wav "$work"/seg3.wav loop1.wav

i=0
for chord in "D2 F3 A3" "A#1 D3 F3" "G2 A#3 D4" "A2 C#4 E4"; do
  set -- $chord
  sox -n "${fmt[@]}" "$work/low$i.wav" synth 1.5 pluck "$1" pluck "$2" pluck "$3" \
    remix 1-3 gain -n -8 fade q 0.01 1.5 0.5
  i=$((i + 1))
done
sox "$work"/low0.wav "$work"/low1.wav "$work"/low2.wav "$work"/low3.wav loop2.wav

sox -n "${fmt[@]}" "Tap the screen.wav" synth 0.06 sine 1800 noise remix 1-2 gain -n -3 \
  fade q 0.002 0.06 0.05
sox -n "${fmt[@]}" pickup.wav synth 0.16 sine 600-1400 gain -n -4 fade q 0.005 0.16 0.08
sox -n "${fmt[@]}" "$work/b1.wav" synth 0.35 pluck E5 gain -n -5 fade q 0.002 0.35 0.25
sox -n "${fmt[@]}" "$work/b2.wav" synth 0.5 pluck B5 gain -n -5 fade q 0.002 0.5 0.4
sox "$work/b1.wav" "$work/b2.wav" combine.wav
sox -n "${fmt[@]}" "$work/k.wav" synth 0.07 brownnoise lowpass 500 gain -n -2 fade q 0.002 0.07 0.05
sox -n "${fmt[@]}" "$work/gap.wav" trim 0 0.08
sox "$work/k.wav" "$work/gap.wav" "$work/k.wav" locked.wav
sox -n "${fmt[@]}" door.wav synth 0.7 sawtooth 90-140 lowpass 900 tremolo 18 60 gain -n -6 \
  fade q 0.05 0.7 0.3
sox -n "${fmt[@]}" drawer.wav synth 0.35 brownnoise bandpass 400 300 gain -n -4 fade q 0.03 0.35 0.15
sox -n "${fmt[@]}" rustle.wav synth 0.3 pinknoise highpass 1500 gain -n -10 fade q 0.05 0.3 0.2
sox -n "${fmt[@]}" "$work/c1.wav" synth 0.04 square 900 gain -n -8 fade q 0.002 0.04 0.02
sox -n "${fmt[@]}" "$work/c2.wav" synth 0.06 square 500 gain -n -8 fade q 0.002 0.06 0.03
sox -n "${fmt[@]}" "$work/ring.wav" synth 0.4 pluck A5 gain -n -6 fade q 0.002 0.4 0.3
sox "$work/c1.wav" "$work/gap.wav" "$work/c2.wav" "$work/ring.wav" unlock.wav
for n in E6 G#6 B6; do sox -n "${fmt[@]}" "$work/m$n.wav" synth 0.12 sine "$n" gain -n -6 fade q 0.002 0.12 0.08; done
sox "$work/mE6.wav" "$work/mG#6.wav" "$work/mB6.wav" treasure.wav
for n in C5 E5 G5 C6; do sox -n "${fmt[@]}" "$work/w$n.wav" synth 0.18 pluck "$n" gain -n -5 fade q 0.002 0.18 0.1; done
sox -n "${fmt[@]}" "$work/wend.wav" synth 0.6 pluck C6 pluck E6 remix 1-2 gain -n -5 fade q 0.002 0.6 0.45
sox "$work/wC5.wav" "$work/wE5.wav" "$work/wG5.wav" "$work/wC6.wav" "$work/wend.wav" win.wav
sox -n "${fmt[@]}" water.wav synth 0.8 pinknoise lowpass 1200 tremolo 9 70 gain -n -8 fade q 0.05 0.8 0.3
sox -n "${fmt[@]}" grow.wav synth 0.9 sine 300-1200 tremolo 6 40 gain -n -8 fade q 0.02 0.9 0.2
sox -n "${fmt[@]}" "$work/cu1.wav" synth 0.22 sine 784 gain -n -6 fade q 0.01 0.22 0.08
sox -n "${fmt[@]}" "$work/cu2.wav" synth 0.3 sine 622 gain -n -6 fade q 0.01 0.3 0.12
sox "$work/cu1.wav" "$work/cu2.wav" cuckoo.wav
sox -n "${fmt[@]}" "$work/strike.wav" synth 0.7 sine 220 sine 440 sine 663 remix 1-3 gain -n -6 fade q 0.005 0.7 0.6
sox "$work/strike.wav" "$work/strike.wav" "$work/strike.wav" "$work/strike.wav" bell.wav
for n in C D E G A; do
  lower=$(echo "$n" | tr 'A-Z' 'a-z')
  sox -n "${fmt[@]}" "note_$lower.wav" synth 0.5 pluck "${n}5" gain -n -5 fade q 0.002 0.5 0.35
done
sox -n "${fmt[@]}" drum.wav synth 0.08 pluck G3 brownnoise remix 1-2 lowpass 1500 gain -n -4 fade q 0.002 0.08 0.05
sox -n "${fmt[@]}" strike.wav synth 0.35 whitenoise highpass 2500 gain -n -10 fade q 0.01 0.35 0.25
