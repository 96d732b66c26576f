#!/usr/bin/env python3
"""Writes cmake/hot-code.txt: the functions a session runs, for the linker to
place side by side (see cmake/hot_code_order.cmake).

Runs `galeview_bench --tour-only` (one session on a socket with the sysop's
terminal and one on a pty without it: the menu, the tour A-H, the end) with
each door under valgrind's callgrind, and lists every function either run
entered. Valgrind's processor lacks some of the machine's instruction sets,
so the C library's string and mathematics functions chosen at start-up may be
other variants than the ones a real run takes: every variant of a function
run is listed, and every resolver the C library calls at start-up to choose
them.

Usage: scripts/order-hot-code.py [BUILD_DIR]   (default: build)
Needs valgrind, nm and readelf; the build's galeview must be linked already.
"""
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
binary = os.path.join(build, "src", "app", "galeview")
bench = os.path.join(build, "bench", "galeview_bench")
out_path = os.path.join(ROOT, "cmake", "hot-code.txt")

# The suffixes of the C library's variants of one function for each
# instruction set (memcpy_evex_unaligned_erms, strlen_avx2, sin_fma, ...).
VARIANT = re.compile(r"^(__\w+?)_(sse2|ssse3|sse4_1|sse4_2|sse42|avx2|avx512|avx|evex512|evex|erms|fma4|fma|"
                     r"generic|unaligned|ifunc)(_|$)")

with tempfile.TemporaryDirectory() as tmp:
    wrap = os.path.join(tmp, "wrap.sh")
    with open(wrap, "w") as f:
        f.write("#!/bin/sh\nexec valgrind -q --tool=callgrind --demangle=no --dump-instr=no "
                "--compress-strings=no --compress-pos=no "
                f"--callgrind-out-file={tmp}/callgrind.%p \"$@\"\n")
    os.chmod(wrap, 0o755)
    subprocess.run([bench, "--tour-only"], check=True, env=dict(os.environ, GALEVIEW_BENCH_WRAP=wrap))
    ran = set()
    for name in os.listdir(tmp):
        if not name.startswith("callgrind."):
            continue
        with open(os.path.join(tmp, name), errors="replace") as f:
            for line in f:
                if line.startswith("fn="):
                    ran.add(line[3:].strip())
if not ran:
    sys.exit("order-hot-code: callgrind recorded no function")

symbols = {}  # address -> names of functions there
for line in subprocess.run(["nm", binary], check=True, capture_output=True, text=True).stdout.splitlines():
    parts = line.split()
    if len(parts) == 3 and parts[1] in "tTwWiI":
        symbols.setdefault(int(parts[0], 16), []).append(parts[2])
names = {n for ns in symbols.values() for n in ns}

hot = {n for n in ran if n in names}
# Valgrind names the C library's start (__libc_start_main and what it calls
# before main) "(below main)"; and it gives a program no vDSO, which a real
# start looks up (a link map of its own, a symbol lookup).
hot |= {n for n in ("__libc_start_main", "__libc_start_call_main", "__libc_setup_tls", "_dl_relocate_static_pie",
                    "__libc_init_secure", "_dl_non_dynamic_init", "__libc_init_first", "_dl_aux_init",
                    "__tunables_init", "_dl_discover_osversion", "__rtld_static_init",
                    "_dl_tunable_set_hwcaps", "apply_irel", "_init", "_fini", "_start",
                    "_dl_new_object", "_dl_add_to_namespace_list", "_dl_setup_hash", "_dl_lookup_symbol_x",
                    "do_lookup_x", "check_match", "_dl_name_match_p", "_dl_process_pt_gnu_property",
                    "_dl_important_hwcaps", "_dl_vdso_vsym", "setup_vdso", "setup_vdso_pointers",
                    "elf_get_dynamic_info") if n in names}
families = {m.group(1) + "_" for n in hot if (m := VARIANT.match(n))}
hot |= {n for n in names if any(n.startswith(f) for f in families)}
# The resolvers the start-up calls for each indirect function.
relocs = subprocess.run(["readelf", "-rW", binary], check=True, capture_output=True, text=True).stdout
for line in relocs.splitlines():
    if "IRELATIVE" in line:
        hot |= set(symbols.get(int(line.split()[-1], 16), []))


def write(functions):
    with open(out_path, "w") as f:
        f.write("# The functions a session runs, placed side by side by the static link\n"
                "# (cmake/hot_code_order.cmake); written by scripts/order-hot-code.py.\n")
        for n in sorted(functions):
            f.write(n + "\n")


def text_range():
    for line in subprocess.run(["readelf", "-SW", binary], check=True, capture_output=True,
                               text=True).stdout.splitlines():
        parts = line.replace("[ ", "[").split()
        if len(parts) > 5 and parts[1] == ".text":
            start, size = int(parts[3], 16), int(parts[5], 16)
            return start, start + size
    return 0, 0


# What a real run touches that the recorded run did not: each page fault in
# the code outside the listed functions names the function that caused it
# (one per window of pages, so a few rounds, relinking between them).
write(hot)
perf = subprocess.run(["sh", "-c", "command -v perf"], capture_output=True, text=True).stdout.strip()
for round_ in range(6 if perf else 0):
    subprocess.run(["cmake", "--build", build, "--target", "galeview"], check=True, capture_output=True)
    start, end = text_range()
    # The addresses of this link.
    symbols.clear()
    for line in subprocess.run(["nm", binary], check=True, capture_output=True, text=True).stdout.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] in "tTwWiI":
            symbols.setdefault(int(parts[0], 16), []).append(parts[2])
    found = set()
    with tempfile.TemporaryDirectory() as tmp:
        wrap = os.path.join(tmp, "wrap.sh")
        with open(wrap, "w") as f:
            f.write(f"#!/bin/sh\nexec {perf} record -q -e page-faults -c 1 -d -o {tmp}/faults.$$ -- \"$@\"\n")
        os.chmod(wrap, 0o755)
        subprocess.run([bench, "--tour-only"], check=True, capture_output=True,
                       env=dict(os.environ, GALEVIEW_BENCH_WRAP=wrap))
        for name in os.listdir(tmp):
            if not name.startswith("faults."):
                continue
            script = subprocess.run([perf, "script", "-i", os.path.join(tmp, name), "-F", "addr"],
                                    capture_output=True, text=True).stdout
            for word in script.split():
                addr = int(word, 16)
                if start <= addr < end:
                    at = max((a for a in symbols if a <= addr), default=None)
                    if at is not None:
                        found |= set(symbols[at])
    new = found - hot
    if not new:
        break
    print(f"order-hot-code: round {round_ + 1}: {' '.join(sorted(new))}")
    hot |= new
    write(hot)
print(f"order-hot-code: {len(hot)} functions in {os.path.relpath(out_path, ROOT)}")
