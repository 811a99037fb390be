#!/usr/bin/env bash
# Makes the seed corpora from files the program writes itself (a short session's
# store, queue and log) and from the packaged data. Run again to refresh them.
# Usage: tests/fuzz/make-seeds.sh [QUOKKA_BINARY]
set -euo pipefail
cd "$(dirname "$0")/../.."
quokka=${1:-build-asan/quokka}
fz=tests/fuzz
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$quokka" run --time 60 --seed 7 --data-dir "$tmp/d" --install campaign:data/campaigns/paid.json >/dev/null
seed() { mkdir -p "$fz/$1/corpus"; cat >"$fz/$1/corpus/$2"; }
sel() { printf "\\x$(printf %02x "$1")"; } # one selector byte

pref() { sqlite3 "$tmp/d/prefs.sqlite" "select svalue from prefs where key='$1'"; }
pref save_all_box_data | tr -d '\n' | seed ballset_text session
printf '' | seed ballset_text empty
pref save_all_box_data | base64 -d | seed ballset_binary session
for f in tests/fixtures/nrbf/{empty,one,odd,cleared}.bin; do seed ballset_binary "$(basename "$f" .bin)" <"$f"; done

seed queue_reload session <"$tmp/d/post_datas.txt"
head -n 3 "$tmp/d/post_datas.txt" | seed queue_reload three
{ sel 60; cat "$tmp/d/Log/log.txt"; } | seed ring_log session
# The first whole items of the log (a log cut inside an item is kept under pending/).
{ sel 40; python3 -c 'import sys; b = open(sys.argv[1], "rb").read()[:1500]; sys.stdout.buffer.write(b[:b.rfind(b" \t\n") + 3])' "$tmp/d/Log/log.txt"; } |
  seed ring_log start

for f in tests/fixtures/records/*.rec; do
  case $f in *string*) s=1 ;; *) s=0 ;; esac
  { sel $s; cat "$f"; } | seed record_file "$(basename "$f" .rec)"
done
{ sel 2; cat tests/fixtures/records/int_5_9.rec; } | seed record_file ints_5_9

i=0
for t in Magnate_Windfall Quokka_FreeStep Quokka_GetCash Quokka_Language Quokka_Level Quokka_Rate Quokka_Slot \
  Tamarind_Name Tamarind_Product Tamarind_ProductGiftBox Tamarind_ProductLuck Tamarind_ProductRatio \
  Tamarind_ProductSign Tamarind_ProductSpin; do
  { sel $i; cat "data/JsonFile/$t.json"; } | seed data_tables "$t"
  i=$((i + 1))
done
for f in data/Animation/*.json; do seed animation "$(basename "$f" .json)" <"$f"; done

# The two time services' answer forms, at the session's own time.
now=$(date -u +%s)
printf '{"unixtime":%s,"utc_datetime":"x"}' "$now" | seed time_answer worldtimeapi
printf '{"currentDateTime":"%s"}' "$(date -u +%Y-%m-%dT%H:%MZ)" | seed time_answer worldclockapi
printf '{"sc":"SUCCESS"}' | seed stats_answer posted
printf '{"success":true,"status":{"code":0},"datas":{"infos":{"filter_id":"7","abtest_id":"12"},"plan":"b"}}' |
  seed stats_answer abtest
printf '{"value":{"offers":[1,2,3],"name":"shop"}}' | seed server_config document
cp data/settings.json "$fz/settings/corpus/global" 2>/dev/null || seed settings global <data/settings.json
printf '{"server":"http://127.0.0.1:1","postTimeout":10,"googleAdIdTimeout":5,"multipleDataLimit":20}' |
  seed settings gamesdk
for f in data/campaigns/*.json; do seed campaign "$(basename "$f" .json)" <"$f"; done
pref appsflyer_data | seed campaign session

# The JSON reader: a kind byte (0 a table, 1 configuration, 3 campaign), bit 7 wrapping it in brackets.
{ sel 0; cat data/JsonFile/Quokka_Slot.json; } | seed json_reader Quokka_Slot
{ sel 1; cat data/config.json; } | seed json_reader config
{ sel 3; cat data/campaigns/paid.json; } | seed json_reader paid
{ sel $((0x83)); printf '1]]]'; } | seed json_reader deep
# A data directory as a session leaves it: [place][kind 0, bytes][16-byte blocks] per file.
python3 - "$tmp/d" "$fz/data_dir/corpus" <<'PY'
import os, sys
places = ["prefs.sqlite", "prefs.sqlite-wal", "prefs.sqlite-shm", "post_datas.txt", "Log", "Log/log.txt",
          "device_id", "secure_clock", "gamesdk_settings.json", "ServerConfigs", "ServerConfigs/cfg", "Records",
          "Records/fuzz.rec"]
out = b""
for name in ["post_datas.txt", "Log/log.txt", "device_id", "secure_clock"]:
    b = open(os.path.join(sys.argv[1], name), "rb").read()[:255 * 16]
    n = (len(b) + 15) // 16
    out += bytes([places.index(name), 0, n]) + b.ljust(n * 16, b"\n")
os.makedirs(sys.argv[2], exist_ok=True)
open(os.path.join(sys.argv[2], "session"), "wb").write(out)
PY

# prefs: [key][type][value] records, as the session stored them.
python3 - "$tmp/d/prefs.sqlite" "$fz/prefs/corpus" <<'PY'
import os, sqlite3, struct, sys
keys = ["cur_step_count", "lhj_can_play_count", "my_cash_ball", "throw_ball_count", "windfall_amount",
        "player_language", "user_open_count_since_last_upload", "game_level", "user_level", "user_cur_exp",
        "watch_ad_add_step", "lhj_pop_cash_amount", "lhj_pop_coin_amount", "dLastExitTime"]
db = sqlite3.connect(sys.argv[1])
out = b""
for k, t, i, f, s in db.execute("select key, type, ivalue, fvalue, svalue from prefs"):
    if k not in keys: continue
    if t == 0: out += bytes([keys.index(k), 0]) + struct.pack("<i", i)
    elif t == 1: out += bytes([keys.index(k), 1]) + struct.pack("<f", f)
    else:
        b = s.encode()[:255]
        out += bytes([keys.index(k), 2, len(b)]) + b
os.makedirs(sys.argv[2], exist_ok=True)
open(os.path.join(sys.argv[2], "session"), "wb").write(out)
PY
echo "seeds: $(find "$fz" -path '*/corpus/*' -type f | wc -l) files"
