# Sourced by the end-to-end runs: the pictures to run on and the headless run's shots that
# every frontend's screens are held against.
# reference_shots ASSETS_DIR HELPER WORK: sets $images (the real pictures when all five are
# there, else the helper's small ones in WORK/images) and writes WORK/headless/*.png.
reference_shots() {
  local assets=$1 helper=$2 work=$3
  images=$work/images
  if [ "$(ls "$assets" 2>/dev/null | grep -ciE '^(korvanel|pntcan|1pt|hovrat|p11)\.bax$')" = 5 ]; then
    images=$assets
  else
    "$helper" images "$images"
  fi
  "$korvanel" --headless --dir "$images" --keys "a b c d e f g h i j k l m" --shots "$work/headless" \
    || { echo "FAIL: the headless run"; exit 1; }
}
