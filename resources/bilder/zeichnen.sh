#!/usr/bin/env bash
# Draws the program's own pictures with ImageMagick (run from this folder). The background and
# the logo are JPEG images on purpose: the program decodes them like a user's background picture.
set -euo pipefail
convert -size 1024x768 gradient:'#e8eff7'-'#a9bdd4' \
  \( -size 1024x768 xc: -fx '0.5+0.06*sin((i+j)/38)' \) -compose overlay -composite \
  -quality 88 hintergrund.jpg
# Logo: navy band, a small cloud with an upward arrow between heading and maker's mark.
convert -size 240x96 gradient:'#1d3b6e'-'#0a1a35' \
  -fill '#3a8ee6' -stroke none \
  -draw "ellipse 108 52 12 8 0 360" -draw "ellipse 122 47 14 11 0 360" \
  -draw "ellipse 136 52 10 7 0 360" -draw "rectangle 98 52 144 59" \
  -fill '#ffd23f' -draw "polygon 121,34 129,44 125,44 125,58 117,58 117,44 113,44" \
  -quality 90 logo.jpg
mk() { local out=$1; shift; convert -size 64x64 xc:none "$@" -resize 20x20 "$out"; }
mk senden.png -fill '#2e9d3a' -stroke '#1b5e22' -strokewidth 3 -draw "polygon 32,6 56,32 42,32 42,58 22,58 22,32 8,32"
mk neulesen.png -fill '#f2c94c' -stroke '#9a7b1c' -strokewidth 3 -draw "polygon 6,16 26,16 30,22 58,22 58,54 6,54" -fill none -stroke '#1f5fbf' -strokewidth 5 -draw "arc 20,26 44,50 200 520"
mk markieren.png -fill white -stroke '#444' -strokewidth 3 -draw "rectangle 8,8 56,56" -fill none -stroke '#2e9d3a' -strokewidth 8 -draw "polyline 16,32 28,46 50,16"
mk demarkieren.png -fill white -stroke '#444' -strokewidth 3 -draw "rectangle 8,8 56,56" -stroke '#c0392b' -strokewidth 7 -draw "line 18,18 46,46" -draw "line 46,18 18,46"
mk projekte.png -fill '#8a5a2b' -stroke '#4d3015' -strokewidth 3 -draw "roundrectangle 6,18 58,56 6,6" -fill none -draw "roundrectangle 22,8 42,18 3,3" -stroke '#f2c94c' -strokewidth 4 -draw "line 6,34 58,34"
mk ftp.png -fill '#1f5fbf' -stroke none -draw "polygon 20,4 36,22 26,22 26,40 14,40 14,22 4,22" -fill '#2e9d3a' -draw "polygon 44,60 60,42 50,42 50,24 38,24 38,42 28,42"
mk einstellungen.png -fill '#7f8c8d' -stroke '#34495e' -strokewidth 3 -draw "circle 32,32 32,10" -fill '#34495e' -stroke none -draw "rectangle 28,2 36,62" -draw "rectangle 2,28 62,36" -draw "polygon 9,14 14,9 55,50 50,55" -draw "polygon 50,9 55,14 14,55 9,50" -fill '#ecf0f1' -draw "circle 32,32 32,22" -fill '#7f8c8d' -stroke '#34495e' -strokewidth 2 -draw "circle 32,32 32,26"
mk ende.png -fill none -stroke '#c0392b' -strokewidth 7 -draw "arc 10,12 54,56 300 600" -draw "line 32,6 32,32"
mk abbrechen.png -fill '#c0392b' -stroke '#7b241c' -strokewidth 3 -draw "polygon 20,4 44,4 60,20 60,44 44,60 20,60 4,44 4,20" -fill white -stroke none -draw "rectangle 16,27 48,37"
mk hoeher.png -fill '#f2c94c' -stroke '#9a7b1c' -strokewidth 3 -draw "polygon 6,16 26,16 30,22 58,22 58,56 6,56" -fill '#1f5fbf' -stroke none -draw "polygon 32,24 46,40 37,40 37,52 27,52 27,40 18,40"
mk serverlesen.png -fill '#5d6d7e' -stroke '#283747' -strokewidth 3 -draw "roundrectangle 14,4 50,60 4,4" -fill '#2ecc71' -stroke none -draw "circle 22,14 22,11" -fill '#aab7b8' -draw "rectangle 20,24 44,28" -draw "rectangle 20,34 44,38" -draw "rectangle 20,44 44,48"
mk disconnect.png -fill '#7f8c8d' -stroke '#34495e' -strokewidth 3 -draw "rectangle 6,24 26,40" -draw "rectangle 38,24 58,40" -stroke '#c0392b' -strokewidth 6 -draw "line 44,8 20,56"
# Window icon, kept at 64 x 64.
convert -size 64x64 xc:none -fill '#1d3b6e' -draw "roundrectangle 2,2 62,62 10,10" \
  -fill '#3a8ee6' -draw "ellipse 24,40 14,10 0 360" -draw "ellipse 38,34 16,13 0 360" \
  -draw "rectangle 14,40 52,50" -fill '#ffd23f' \
  -draw "polygon 32,10 44,26 36,26 36,50 28,50 28,26 20,26" tarvik.png
# Program icon for the desktop's menus: the window icon's picture drawn at 256 x 256 and scaled
# down into the usual hicolor sizes (../icons/hicolor/NxN/apps/tarvik.png).
convert -size 256x256 xc:none -fill '#1d3b6e' -draw "roundrectangle 8,8 248,248 40,40" \
  -fill '#3a8ee6' -draw "ellipse 96,160 56,40 0 360" -draw "ellipse 152,136 64,52 0 360" \
  -draw "rectangle 56,160 208,200" -fill '#ffd23f' \
  -draw "polygon 128,40 176,104 144,104 144,200 112,200 112,104 80,104" /tmp/tarvik-icon-256.png
for n in 16 22 24 32 48 64 128 256; do
  mkdir -p ../icons/hicolor/${n}x${n}/apps
  convert /tmp/tarvik-icon-256.png -filter Lanczos -resize ${n}x${n} \
    -define png:exclude-chunks=date,time ../icons/hicolor/${n}x${n}/apps/tarvik.png
done
rm -f /tmp/tarvik-icon-256.png
