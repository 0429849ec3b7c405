#!/usr/bin/env python3
"""Snapshots of whole runs, to show that a change leaves results unchanged.

    scripts/snapshot.py BUILD OUTDIR [--only NAME ...] [--threads N]
    scripts/snapshot.py --compare OLDDIR NEWDIR

The first form runs every scenario below with the program of BUILD, each in a
fresh folder, answering the questions as they come (like the end-to-end
conversation harness: when the program blocks reading standard input, the
text shown since the last answer is matched against the scenario's steps),
and keeps the console text, the exit status, the answers given and every file
the run wrote under OUTDIR/<scenario>/. The second form compares two such
trees file by file and prints the files that differ.

Scenarios on the public collections in ../shared/data are skipped when the
folder is absent.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SHARED = os.path.normpath(os.path.join(ROOT, "..", "shared", "data"))

# name: (setup, list file content, steps[, command-line arguments]). A step is (text, answer, uses);
# uses -1 answers every time, uses -2 answers every other time (RETURN in
# between: "s" at every plot menu saves each graph once). Unmatched
# questions get RETURN.
EXAMPLE = ("example", None)
SCENARIOS = {
    "ex_default": (EXAMPLE, "pine.rwl\nlarch.rwl\n", []),
    "ex_regional": (EXAMPLE, "pine.rwl\nlarch.rwl\n", [("Opt <8> is default", "-2", -1)]),
    "larch_pith": (EXAMPLE, "larch.rwl\n", [
        ("Opt <8> is default", "-2", -1),
        ("Use a pith offset file?", "T", 1),
        ("enter pith offset file name", "larch.pth", 1),
        ("Enter option number", "1", 1),
        ("header lines to skip", "0", 1)]),
    "ex_ratio_negexp_mean": (EXAMPLE, "pine.rwl\nlarch.rwl\n", [
        ("Compute Indices by [R]atios", "R", 1),
        ("Opt <8> is default", "1", -1),
        ("Robust is default", "1", 1)]),
    "ex_raw_fixed": (EXAMPLE, "pine.rwl\nlarch.rwl\n", [
        ("Opt <8> is default", "0", 1),
        ("This is your default now", "N", 1),
        ("Opt <8> is default", "100", 1),
        ("Default window width is 51", "31", 1)]),
    "ex_redo_friedman": (EXAMPLE, "pine.rwl\n", [
        ("Want to try a different curve fit option?", "y", 1),
        ("Opt <8> is default", "", 1),
        ("Opt <8> is default", "-5", 1)]),
    "ex_save_graphs": (EXAMPLE, "pine.rwl\n", [("enter option number >", "s", -2)]),
    "larch_pith_save_graphs": (EXAMPLE, "larch.rwl\n", [
        ("Opt <8> is default", "-2", -1),
        ("Use a pith offset file?", "T", 1),
        ("enter pith offset file name", "larch.pth", 1),
        ("Enter option number", "1", 1),
        ("header lines to skip", "0", 1),
        ("enter option number >", "s", -2)]),
    # every graph saved without a menu, and no graph at all
    "ex_graphs_svg": (EXAMPLE, "pine.rwl\n", [], ["--graphs=svg"]),
    "larch_pith_graphs_none": (EXAMPLE, "larch.rwl\n", [
        ("Opt <8> is default", "-2", -1),
        ("Use a pith offset file?", "T", 1),
        ("enter pith offset file name", "larch.pth", 1),
        ("Enter option number", "1", 1),
        ("header lines to skip", "0", 1)], ["--graphs=none"]),
}
for site in ("ca533", "co021", "ca667"):
    SCENARIOS[site + "_default"] = ((site, site + ".rwl"), site + ".rwl\n", [])
    SCENARIOS[site + "_regional"] = ((site, site + ".rwl"), site + ".rwl\n",
                                     [("Opt <8> is default", "-2", -1)])


def waiting_for_input(pid):
    """True when the process is blocked in read() on standard input."""
    try:
        with open(f"/proc/{pid}/syscall") as f:
            fields = f.read().split()
    except OSError:
        return False
    # x86_64 read is 0, aarch64 read is 63; the first argument is the fd.
    return len(fields) > 1 and fields[0] in ("0", "63") and int(fields[1], 16) == 0


def converse(build, folder, steps, env, timeout=900, arguments=()):
    steps = [list(s) for s in steps]
    proc = subprocess.Popen([os.path.join(build, "sylvanex"), *arguments], cwd=folder, env=env,
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT)
    out = bytearray()
    lock = threading.Lock()

    def reader():
        while True:
            chunk = proc.stdout.read1(65536)
            if not chunk:
                return
            with lock:
                out.extend(chunk)

    t = threading.Thread(target=reader, daemon=True)
    t.start()
    answers = []
    seen = 0
    last_len = -1
    stable = 0
    start = time.time()
    while proc.poll() is None:
        if time.time() - start > timeout:
            proc.kill()
            print("snapshot: the run took longer than %d s and was stopped" % timeout,
                  file=sys.stderr)
            break
        time.sleep(0.002)
        with lock:
            n = len(out)
        if n != last_len:
            last_len, stable = n, 0
            continue
        if not waiting_for_input(proc.pid):
            stable = 0
            continue
        stable += 1
        if stable < 3:
            continue
        with lock:
            shown = out[seen:].decode("latin-1")
            seen = len(out)
        answer = ""
        for s in steps:
            if s[2] != 0 and s[0] in shown:
                if s[2] == -2:
                    # every other time: the answer, then RETURN
                    s.append(not (s[3] if len(s) > 3 else False))
                    s[3:] = [s[-1]]
                    answer = s[1] if s[3] else ""
                elif s[2] > 0:
                    answer = s[1]
                    s[2] -= 1
                else:
                    answer = s[1]
                break
        answers.append(answer)
        try:
            proc.stdin.write((answer + "\n").encode())
            proc.stdin.flush()
        except BrokenPipeError:
            break
        stable = 0
        if len(answers) > 20000:
            # End of input: the program ends its run at the next question.
            proc.stdin.close()
            break
    proc.wait()
    t.join()
    return proc.returncode, bytes(out), answers


def run_scenario(build, name, outdir, env):
    (kind, arg), listtext, steps = SCENARIOS[name][:3]
    arguments = SCENARIOS[name][3] if len(SCENARIOS[name]) > 3 else ()
    with tempfile.TemporaryDirectory(prefix="sylvanex-snap.") as folder:
        if kind == "example":
            subprocess.run([os.path.join(build, "sylvanex-synth"), "--example", folder],
                           check=True, stdout=subprocess.DEVNULL)
        else:
            src = os.path.join(SHARED, arg)
            if not os.path.exists(src):
                print(f"{name}: skipped ({src} absent)")
                return
            shutil.copy(src, folder)
        inputs = set(os.listdir(folder))
        with open(os.path.join(folder, "run.lst"), "w") as f:
            f.write(listtext)
        inputs.add("run.lst")
        steps = [("Signal Free list file name", "run.lst", 1)] + steps
        t0 = time.time()
        status, console, answers = converse(build, folder, steps, env, arguments=arguments)
        wall = time.time() - t0
        dest = os.path.join(outdir, name)
        os.makedirs(dest, exist_ok=True)
        for f in os.listdir(folder):
            if f not in inputs:
                shutil.copy(os.path.join(folder, f), dest)
        with open(os.path.join(dest, "=console.txt"), "wb") as f:
            f.write(console)
        with open(os.path.join(dest, "=status.txt"), "w") as f:
            f.write(f"{status}\n")
        with open(os.path.join(dest, "=answers.txt"), "w") as f:
            f.write("".join(a + "\n" for a in answers))
        print(f"{name}: status {status}, {len(answers)} answers, {wall:.2f} s")


def compare(old, new):
    differ = 0
    for name in sorted(set(os.listdir(old)) | set(os.listdir(new))):
        a, b = os.path.join(old, name), os.path.join(new, name)
        if not (os.path.isdir(a) and os.path.isdir(b)):
            print(f"{name}: only in {'new' if os.path.isdir(b) else 'old'}")
            differ += 1
            continue
        files = sorted(set(os.listdir(a)) | set(os.listdir(b)))
        bad = []
        for f in files:
            fa, fb = os.path.join(a, f), os.path.join(b, f)
            if not os.path.exists(fa) or not os.path.exists(fb):
                bad.append(f + (" (new only)" if os.path.exists(fb) else " (old only)"))
            elif open(fa, "rb").read() != open(fb, "rb").read():
                bad.append(f)
        if bad:
            differ += 1
            print(f"{name}: differ: {', '.join(bad)}")
        else:
            print(f"{name}: identical ({len(files)} files)")
    return 1 if differ else 0


def main(argv):
    if len(argv) == 3 and argv[0] == "--compare":
        return compare(argv[1], argv[2])
    if len(argv) < 2:
        print(__doc__)
        return 2
    build, outdir = os.path.abspath(argv[0]), os.path.abspath(argv[1])
    rest = argv[2:]
    only = []
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    while rest:
        if rest[0] == "--only" and len(rest) > 1:
            only.append(rest[1])
            rest = rest[2:]
        elif rest[0] == "--threads" and len(rest) > 1:
            env["SYLVANEX_THREADS"] = rest[1]
            rest = rest[2:]
        else:
            print(__doc__)
            return 2
    os.makedirs(outdir, exist_ok=True)
    for name in SCENARIOS:
        if not only or name in only:
            run_scenario(build, name, outdir, env)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
