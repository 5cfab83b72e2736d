#!/usr/bin/env bash
# Includes run one way: each folder of src/ may include its own headers and
# those of the folders below it, never one above. Prints every include that
# runs the wrong way and fails when there is one.
set -euo pipefail
src="${1:-$(dirname "$0")/../src}"
layers=(platform dos screen config panels launch fileops drives archive tools app)
rank() {
    local i
    for i in "${!layers[@]}"; do [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }; done
    echo -1
}
# The font table of the picture generator is data below everything but the
# platform; only the screen draws with it.
allowed_extra() { [ "$1" = screen ] && [ "$2" = pictures ]; }
bad=0
while IFS= read -r file; do
    rel="${file#"$src"/}"
    dir="${rel%%/*}"
    own=$(rank "$dir")
    if [ "$own" -lt 0 ]; then echo "$rel: folder $dir has no place in the layers"; bad=1; continue; fi
    while IFS= read -r inc; do
        target="${inc%%/*}"
        [ "$target" = "$dir" ] && continue
        allowed_extra "$dir" "$target" && continue
        r=$(rank "$target")
        if [ "$r" -lt 0 ] || [ "$r" -gt "$own" ]; then
            echo "$rel includes $inc: $dir may not include $target"
            bad=1
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([a-z_]*\/[^"]*\)".*/\1/p' "$file")
done < <(find "$src" -name '*.cpp' -o -name '*.h' | sort)
if [ "$bad" -ne 0 ]; then
    echo "Order, lowest first: ${layers[*]}"
    exit 1
fi
echo "includes run one way: ${layers[*]}"
