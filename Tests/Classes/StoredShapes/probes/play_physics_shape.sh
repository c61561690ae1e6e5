#!/bin/sh
# Builds a shape of physics_shapes.py and its baseline into bundles beside a
# stored-shape bundle of the build, and plays them with play_shape.py.
#   play.sh NAME [COUNT] [REFUSED-REGEX]
set -e
here=$(cd "$(dirname "$0")" && pwd)
tree=$here/../../../..
build=${BUILD:-$tree/build}
work=${WORK:-/tmp/physics-shapes}
template=$build/Tests/Classes/StoredShape-collider-children-baseline
for variant in shape baseline; do
    bundle=$work/$1-$variant
    rm -rf "$bundle" "$work/src-$variant"
    mkdir -p "$bundle"
    cp -r "$template/." "$bundle/"
    rm -f "$bundle/Data/mainData" "$bundle/Data/sharedassets0.assets"
    python3 "$here/physics_shapes.py" "$1" $variant "$work/src-$variant" $2
    "$build/Tools/DataTool/kestrom-data" --output-dir "$bundle/Data" --managed-dir "$bundle/Data/Managed" \
        "$work/src-$variant/mainData.json" "$work/src-$variant/sharedassets0.assets.json" >/dev/null
    ls -l "$bundle/Data/mainData" | awk '{print "'$variant' mainData bytes: " $5}'
done
python3 "$tree/Tests/Classes/StoredShapes/play_shape.py" --player "$build/Classes/kestrom-player" \
    --bundle "$work/$1-shape" --baseline "$work/$1-baseline" --work "$work/$1.work" --refused "$3"
