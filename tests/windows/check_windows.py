#!/usr/bin/env python3
"""mzdump.exe under wine against mzdump on Linux.

Cross-builds mzdump.exe (and the suite's Windows helper) with mingw-w64 into
WORK/build, then runs one corpus through both programs and checks that each
run gives the same standard output, the same standard error after the
program name and the same exit status, as text and as JSON. What only Windows
has (devices by name, a file held without sharing, names that have no UTF-16
form, the console) is checked against texts written here.

    check_windows.py SOURCE_DIR LINUX_MZDUMP WORK

Exit status 77 (skipped), with one line saying why, where wine or the cross
compiler is missing or wine cannot run a program here.
"""

import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import time
import zipfile

SKIPPED = 77
TIMEOUT = 60


def skip(why):
    print(f"check_windows: skipped: {why}")
    sys.exit(SKIPPED)


def find_wine():
    for name in ("wine64", "/usr/lib/wine/wine64", "wine"):
        path = shutil.which(name)
        if path:
            server = shutil.which("wineserver") or shutil.which(
                os.path.join(os.path.dirname(os.path.realpath(path)), "wineserver"))
            if server:
                return path, server
    return None, None


def header(lfarlc=0x40, lfanew=0x80, magic=b"MZ"):
    """A 64-byte header whose every other word differs, so that a field read
    from the wrong place shows."""
    words = [0x1100 + i for i in range(29)]
    data = bytearray(magic + struct.pack("<29H", *words) + struct.pack("<i", lfanew))
    struct.pack_into("<H", data, 24, lfarlc)
    return bytes(data)


def make_corpus(corpus):
    if os.path.isdir(corpus):
        for name in os.listdir(corpus):
            path = os.path.join(corpus, name)
            os.chmod(path, 0o755)
            if os.path.isdir(path):
                shutil.rmtree(path)
            else:
                os.remove(path)
    os.makedirs(corpus, exist_ok=True)

    def write(name, data):
        with open(os.path.join(corpus, name), "wb") as f:
            f.write(data)

    write("win.exe", header(lfanew=0x80) + bytes(0x100))           # Windows: lfanew within
    write("past-end.exe", header(lfanew=0x10000) + bytes(0x40))    # lfanew past the end
    write("dos.exe", header(lfarlc=0x1C))                          # DOS: relocations below 0x40
    write("text.txt", b"just some text, not a header\n")
    write("mz-only.exe", b"MZ")
    write("empty", b"")
    write("файл с пробелом.exe", header(lfanew=0x40) + bytes(0x40))
    write("日本語のファイル.exe", header(lfanew=0x40) + bytes(0x40))
    write("emoji-😀.exe", header(lfanew=0x40) + bytes(0x40))  # past U+FFFF: a surrogate pair
    # 5 GiB, sparse: the header says the new header is at 2 GiB - 16, within.
    with open(os.path.join(corpus, "big.exe"), "wb") as f:
        f.write(header(lfanew=0x7FFFFFF0))
        f.truncate(5 << 30)
    write("read-only.exe", header())
    os.chmod(os.path.join(corpus, "read-only.exe"), 0o444)
    write("held.exe", header())
    os.mkdir(os.path.join(corpus, "папка"))
    # Past Windows's MAX_PATH (260 characters), which only the \\?\ form of
    # a name passes everywhere.
    deep = os.path.join(corpus, *(["глубже-" + "d" * 50] * 6))
    os.makedirs(deep)
    with open(os.path.join(deep, "win.exe"), "wb") as f:
        f.write(header(lfanew=0x80) + bytes(0x100))


class Runner:
    def __init__(self, linux, wine, exe, corpus, env):
        self.linux, self.wine, self.exe, self.corpus, self.env = linux, wine, exe, corpus, env
        self.passed = 0
        self.failed = 0

    def run(self, command, stdin=b"", stdout=subprocess.PIPE):
        done = subprocess.run(command, cwd=self.corpus, env=self.env, input=stdin,
                              stdout=stdout, stderr=subprocess.PIPE, timeout=TIMEOUT)
        return done.returncode, done.stdout or b"", done.stderr

    def linux_run(self, arguments, **kw):
        return self.run([self.linux] + arguments, **kw)

    def windows_run(self, arguments, **kw):
        return self.run([self.wine, self.exe] + arguments, **kw)

    def result(self, name, problems):
        if problems:
            self.failed += 1
            print(f"FAIL {name}")
            for problem in problems:
                print("    " + problem)
        else:
            self.passed += 1
            print(f"ok   {name}")


def after_program_name(stderr):
    """Standard error with each line's "mzdump: " or "mzdump.exe: " taken off."""
    return re.sub(rb"(?m)^mzdump(\.exe)?: ", b"", stderr)


def show(data):
    text = data.decode("utf-8", "backslashreplace")
    return text if len(text) < 2000 else text[:2000] + "..."


def difference(what, linux, windows):
    """Where two outputs part, with a little of each from there."""
    at = next((i for i, (a, b) in enumerate(zip(linux, windows)) if a != b),
              min(len(linux), len(windows)))
    return (f"{what} differs from byte {at}: Linux {linux[at:at + 40]!r}, "
            f"Windows {windows[at:at + 40]!r}\n--- Linux\n{show(linux)}\n--- Windows\n"
            f"{show(windows)}")


def compare(runner, name, arguments, windows_arguments=None, stdin=b"", same=()):
    """Runs `arguments` through both builds (Windows: `windows_arguments`, if
    given); in Linux's output each pair of `same` is replaced, Linux's name
    by the Windows one."""
    linux = runner.linux_run(arguments, stdin=stdin)
    windows = runner.windows_run(windows_arguments or arguments, stdin=stdin)
    code, out, err = linux[0], linux[1], after_program_name(linux[2])
    for linux_name, windows_name in same:
        out = out.replace(linux_name.encode(), windows_name.encode())
        err = err.replace(linux_name.encode(), windows_name.encode())
    problems = []
    if windows[0] != code:
        problems.append(f"exit status {windows[0]} on Windows, {code} on Linux")
    if windows[1] != out:
        problems.append(difference("standard output", out, windows[1]))
    if after_program_name(windows[2]) != err:
        problems.append(difference("standard error", err, after_program_name(windows[2])))
    runner.result(name, problems)
    return linux, windows


def as_bytes(line):
    return line if isinstance(line, bytes) else line.encode()


def expect(runner, name, arguments, code, out_lines, err_lines, stdin=b""):
    """Runs `arguments` through the Windows build only; standard output and
    standard error (after the program name) must hold exactly these lines."""
    got = runner.windows_run(arguments, stdin=stdin)
    problems = []
    if got[0] != code:
        problems.append(f"exit status {got[0]}, expected {code}")
    want_out = b"".join(as_bytes(line) + b"\n" for line in out_lines)
    if got[1] != want_out:
        problems.append(f"standard output:\n{show(got[1])}\nexpected:\n{show(want_out)}")
    want_err = b"".join(as_bytes(line) + b"\n" for line in err_lines)
    if after_program_name(got[2]) != want_err:
        problems.append(f"standard error:\n{show(got[2])}\nexpected:\n{show(want_err)}")
    runner.result(name, problems)


def start_ready(command, cwd, env):
    """Starts a program that says "ready" on standard output once it is."""
    process = subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    line = process.stdout.readline()
    if line.strip() != b"ready":
        process.kill()
        raise RuntimeError(f"{command} did not start: {line!r}")
    return process


def console_text(raw):
    """What a terminal shows of a console program's output: wine's console
    draws with escape sequences and ends lines with CR."""
    text = re.sub(rb"\x1b\[([0-9]*)C", lambda m: b" " * int(m.group(1) or 1), raw)
    text = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07", b"", text)
    return text.replace(b"\r", b"").decode("utf-8", "replace")


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    source, linux, work = (os.path.abspath(a) for a in sys.argv[1:])
    wine, wineserver = find_wine()
    if not wine:
        skip("wine is not installed (Debian package wine64)")
    if not shutil.which("x86_64-w64-mingw32-g++-posix"):
        skip("no mingw-w64 C++ cross compiler (Debian package g++-mingw-w64-x86-64-posix)")

    build = os.path.join(work, "build")
    os.makedirs(work, exist_ok=True)
    started = time.monotonic()
    log = os.path.join(work, "build.log")
    with open(log, "wb") as out:
        steps = [["cmake", "-S", source, "-B", build, "-G", "Ninja",
                  "-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(source, "cmake/mingw-w64-x86_64.cmake"),
                  "-DCMAKE_BUILD_TYPE=Release"],
                 ["cmake", "--build", build],
                 ["cmake", "--build", build, "--target", "windows_zip"]]
        for step in steps:
            if subprocess.run(step, stdout=out, stderr=subprocess.STDOUT).returncode != 0:
                with open(log, errors="replace") as f:
                    print(f.read())
                print("check_windows: the cross build failed")
                return 1
    print(f"cross build: {time.monotonic() - started:.1f} s")
    exe = os.path.join(build, "src/cli/mzdump.exe")
    helper = os.path.join(build, "tests/windows/winhelper.exe")

    env = {key: value for key, value in os.environ.items()
           if key not in ("DISPLAY", "WAYLAND_DISPLAY", "WINEDEBUG", "WINEPREFIX")}
    env.update(WINEPREFIX=os.path.join(work, "wineprefix"), WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=", LC_ALL="C.UTF-8", LANG="C.UTF-8")
    # One server for the whole run: each program then starts in about 0.1 s.
    # The first program in a new prefix sets it up (some seconds).
    os.makedirs(env["WINEPREFIX"], exist_ok=True)
    if subprocess.run([wineserver, "-p"], env=env).returncode != 0:
        skip("wineserver cannot start here")
    running = []
    try:
        started = time.monotonic()
        # Setting up the prefix starts wine's own services, which outlive the
        # program that started them: they get no pipe of ours to hold open.
        try:
            with open(os.path.join(work, "wineboot.log"), "wb") as out:
                booted = subprocess.run([wine, "wineboot", "-i"], env=env, stdin=subprocess.DEVNULL,
                                        stdout=out, stderr=subprocess.STDOUT, timeout=300)
            ready = subprocess.run([wine, helper, "sleep", "0"], env=env, capture_output=True,
                                   timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            skip("wine did not start a program within its time")
        if booted.returncode != 0 or ready.returncode != 0 or ready.stdout.strip() != b"ready":
            skip(f"wine cannot run a program here ({ready.stderr.decode(errors='replace')[-300:]})")
        print(f"wine ready: {time.monotonic() - started:.1f} s")

        corpus = os.path.join(work, "corpus")
        make_corpus(corpus)
        runner = Runner(linux, wine, exe, corpus, env)
        started = time.monotonic()
        run_suite(runner, helper, corpus, env, running)
        check_zip(runner, build, work)
        print(f"suite: {time.monotonic() - started:.1f} s")
    finally:
        for process in running:
            process.kill()
            process.wait()
        subprocess.run([wineserver, "-k"], env=env)
    print(f"{runner.passed} passed, {runner.failed} failed")
    return 1 if runner.failed else 0


def run_suite(runner, helper, corpus, env, running):
    deep = "/".join(["глубже-" + "d" * 50] * 6) + "/win.exe"
    files = [deep, "win.exe", "past-end.exe", "dos.exe", "text.txt", "mz-only.exe", "empty",
             "файл с пробелом.exe", "日本語のファイル.exe", "emoji-😀.exe", "big.exe", "read-only.exe", "папка",
             "nope.exe", "нет такого.exe"]
    for name in files:
        compare(runner, f"text {name[:60]}", [name])
        compare(runner, f"json {name[:60]}", ["--json", name])
    compare(runner, "text all at once", files)
    compare(runner, "json all at once", ["--json"] + files)
    compare(runner, "text all at once, 4 jobs", ["-j", "4"] + files * 3)
    compare(runner, "json all at once, 4 jobs", ["--json", "--jobs=4"] + files * 3)
    compare(runner, "text NUL as /dev/null", ["/dev/null"], ["NUL"], same=[("/dev/null", "NUL")])
    compare(runner, "json NUL as /dev/null", ["--json", "/dev/null"], ["--json", "NUL"],
            same=[("/dev/null", "NUL")])

    # The length as a 64-bit count, in both forms.
    linux, windows = runner.linux_run(["--json", "big.exe"]), runner.windows_run(["--json", "big.exe"])
    runner.result("5 GiB length as a 64-bit count",
                  [] if b'"length":5368709120' in windows[1] and linux[1] == windows[1]
                  else [f"got {show(windows[1])}"])

    # A list of names read as bytes: a CR or LF inside a name stays in it.
    names = ["win.exe", "日本語のファイル.exe", "папка", "line\r\nbreak.exe", "cr\r", "", "nope.exe"]
    listing = b"\0".join(n.encode() for n in names) + b"\0"
    with open(os.path.join(corpus, "list"), "wb") as f:
        f.write(listing)
    compare(runner, "text --files0-from file", ["--files0-from=list"])
    compare(runner, "json --files0-from file", ["--json", "--files0-from", "list"])
    compare(runner, "json --files0-from standard input", ["--json", "--files0-from=-"],
            stdin=listing)
    compare(runner, "missing list", ["--files0-from=no-such-list"])
    # Names past Windows's old MAX_PATH, and past Linux's PATH_MAX, which both
    # refuse without holding them whole.
    long_names = [("nope/" * 60).encode(), ("д" * 2100).encode(), b"x" * 5000 + b".exe"]
    with open(os.path.join(corpus, "long-list"), "wb") as f:
        f.write(b"\0".join(long_names))
    compare(runner, "text long names", ["--files0-from=long-list"])
    compare(runner, "json long names", ["--json", "--files0-from=long-list"])

    # Output to a file: the same bytes.
    outputs = []
    for label, run in (("linux", runner.linux_run), ("windows", runner.windows_run)):
        path = os.path.join(runner.corpus, f"out-{label}")
        with open(path, "wb") as f:
            run(["--json"] + files, stdout=f)
        with open(path, "rb") as f:
            outputs.append(f.read())
        os.remove(path)
    runner.result("json to a file", [] if outputs[0] == outputs[1] and outputs[0] else
                  ["the files differ"])

    # A reader that closes the pipe early (| head) ends the run quietly.
    closed = []
    for command in ([runner.linux], [runner.wine, runner.exe]):
        process = subprocess.Popen(command + ["--json"] + ["win.exe"] * 2000, cwd=corpus, env=env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        process.stdout.read(10)
        process.stdout.close()
        closed.append((process.wait(timeout=TIMEOUT), after_program_name(process.stderr.read())))
        process.stderr.close()
    runner.result("reader closes the pipe", [] if closed[0] == closed[1] and closed[0][0] == 1
                  else [f"Linux {closed[0]!r}, Windows {closed[1]!r}"])

    # The command line itself.
    for arguments in (["--help"], ["--version"], ["--bogus"], ["--vers"], ["--he"],
                      ["--json=1", "win.exe"], [], ["--files0-from"], ["-x"],
                      ["--", "-x"], ["--json", "--", "win.exe"], ["-"], ["-j", "x", "win.exe"]):
        compare(runner, "arguments " + " ".join(arguments), arguments)

    # A running program: on Linux one the kernel runs, under wine a Windows
    # program that wine runs, each looked at by the same name.
    shutil.copy(helper, os.path.join(corpus, "running.exe"))
    os.makedirs(os.path.join(corpus, "linux"), exist_ok=True)
    shutil.copy(shutil.which("sleep"), os.path.join(corpus, "linux", "running.exe"))
    running.append(subprocess.Popen([os.path.join(corpus, "linux", "running.exe"), "60"]))
    running.append(start_ready([runner.wine, "running.exe", "sleep", "60"], corpus, env))
    for form in ([], ["--json"]):
        compare(runner, f"{'json' if form else 'text'} a running program",
                form + ["linux/running.exe"], form + ["running.exe"],
                same=[("linux/running.exe", "running.exe")])

    # Only on Windows: a file another program holds without sharing, device
    # names, a name with no UTF-16 form.
    running.append(start_ready([runner.wine, helper, "hold", "held.exe", "60"], corpus, env))
    expect(runner, "held without sharing", ["held.exe"], 1,
           ["Выбрали файл - held.exe", "Ошибка ReadDosHeader"],
           ["ReadDosHeader.Ошибка открытия файла held.exe (файл занят запущенной программой)"])
    expect(runner, "json held without sharing", ["--json", "held.exe"], 1,
           ['{"path":"held.exe","error":{"stage":"open","errno":26,'
            '"reason":"файл занят запущенной программой",'
            '"message":"ReadDosHeader.Ошибка открытия файла held.exe"}}'],
           ["ReadDosHeader.Ошибка открытия файла held.exe (файл занят запущенной программой)"])
    for device in ("CON", "nul", "COM1", "LPT1", "nul.txt", "папка\\aux", "CONOUT$"):
        expect(runner, f"device {device}", ["--json", device], 1,
               ['{"path":"%s","error":{"stage":"open","errno":15,'
                '"reason":"это символьное устройство, а не файл",'
                '"message":"ReadDosHeader.Ошибка открытия файла %s"}}'
                % (device.replace("\\", "\\\\"), device.replace("\\", "\\\\"))],
               [f"ReadDosHeader.Ошибка открытия файла {device} (это символьное устройство, а не файл)"])
    expect(runner, "a named pipe by name", [r"\\.\pipe\mzdump-none"], 1,
           [r"Выбрали файл - \\.\pipe\mzdump-none", "Ошибка ReadDosHeader"],
           [r"ReadDosHeader.Ошибка открытия файла \\.\pipe\mzdump-none"
            " (это именованный канал, а не файл)"])
    # Bytes that are no UTF-8: Latin-1, an overlong "/", a surrogate's own
    # three bytes, a code point past U+10FFFF.
    with open(os.path.join(corpus, "latin1-list"), "wb") as f:
        f.write(b"caf\xe9.exe\0win.exe\0")
    for label, name in (("overlong", b"a\xc0\xafb"), ("surrogate bytes", b"a\xed\xa0\x80b"),
                        ("past U+10FFFF", b"a\xf4\x90\x80\x80b")):
        with open(os.path.join(corpus, "bad-list"), "wb") as f:
            f.write(name)
        got = runner.windows_run(["--files0-from=bad-list"])
        want = ("ReadDosHeader.Ошибка открытия файла ".encode() + name +
                " (недопустимая последовательность байтов)\n".encode())
        runner.result(f"list name not UTF-8: {label}",
                      [] if got[0] == 1 and after_program_name(got[2]) == want
                      else [f"status {got[0]}, standard error {got[2]!r}"])
    expect(runner, "list name not UTF-8", ["--json", "--files0-from=latin1-list"], 1,
           ['{"path":"caf\ufffd.exe","path_base64":"Y2Fm6S5leGU=","error":{"stage":"open",'
            '"errno":84,"reason":"недопустимая последовательность байтов",'
            '"message":"ReadDosHeader.Ошибка открытия файла caf\ufffd.exe"}}',
            runner.linux_run(["--json", "win.exe"])[1].rstrip(b"\n")],
           ["ReadDosHeader.Ошибка открытия файла caf".encode() + b"\xe9.exe" +
            " (недопустимая последовательность байтов)".encode()])
    surrogate = subprocess.run([runner.wine, helper, "surrogate", runner.exe, "--json"],
                               cwd=corpus, env=env, capture_output=True, timeout=TIMEOUT)
    runner.result("argument with an unpaired surrogate",
                  [] if surrogate.returncode == 1 and after_program_name(surrogate.stderr) ==
                  "ReadDosHeader.Ошибка открытия файла x".encode() + b"\xed\xa0\x80y.exe" +
                  " (недопустимая последовательность байтов)\n".encode() and surrogate.stdout ==
                  ('{"path":"x\ufffd\ufffd\ufffdy.exe","path_base64":"eO2ggHkuZXhl",'
                   '"error":{"stage":"open","errno":84,'
                   '"reason":"недопустимая последовательность байтов",'
                   '"message":"ReadDosHeader.Ошибка открытия файла x\ufffd\ufffd\ufffdy.exe"}}\n'
                   ).encode() else [f"status {surrogate.returncode}: {show(surrogate.stdout)}"
                                    f"{show(surrogate.stderr)}"])

    # A console: wine gives one to a program on a terminal. The lines must
    # show as Russian there, on standard output and standard error alike.
    if shutil.which("script"):
        # Wide enough that no line wraps.
        command = "stty cols 200 rows 50; exec " + " ".join(
            shlex.quote(a) for a in [runner.wine, runner.exe, "папка", "dos.exe"])
        shown = subprocess.run(["script", "-qec", command, "/dev/null"], cwd=corpus, env=env,
                               stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT)
        text = console_text(shown.stdout)
        wanted = ["Выбрали файл - папка", "Ошибка ReadDosHeader",
                  "ReadDosHeader.Ошибка открытия файла папка (это папка, а не файл)",
                  "Выбрали файл - dos.exe", "Скорее всего,это DOS *.exe файл"]
        lines = re.sub(r"(?m)^mzdump(\.exe)?: ", "", text).split("\n")
        runner.result("console shows Russian on both streams",
                      [f"missing {w!r} in {text!r}" for w in wanted if w not in lines])
    else:
        print("skip console: no script(1)")


def check_zip(runner, build, work):
    """The release zip holds the program, its licence and its manual pages,
    and the program runs from it with nothing beside it."""
    zips = [n for n in os.listdir(build) if n.endswith("-windows-x86_64.zip")]
    if len(zips) != 1:
        runner.result("release zip", [f"zip files in {build}: {zips}"])
        return
    folder = zips[0][:-len(".zip")]
    unpacked = os.path.join(work, "unzipped")
    shutil.rmtree(unpacked, ignore_errors=True)
    with zipfile.ZipFile(os.path.join(build, zips[0])) as archive:
        names = sorted(n for n in archive.namelist() if not n.endswith("/"))
        archive.extractall(unpacked)
    problems = []
    wanted = sorted(f"{folder}/{n}" for n in
                    ("LICENSE.txt", "mzdump.exe", "mzdump.txt", "mzdump.ru.txt"))
    if names != wanted:
        problems.append(f"holds {names}, expected {wanted}")
    else:
        with open(os.path.join(unpacked, folder, "mzdump.txt"), encoding="utf-8") as f:
            if "--files0-from" not in f.read():
                problems.append("mzdump.txt is not the manual page")
        with open(os.path.join(unpacked, folder, "mzdump.ru.txt"), encoding="utf-8") as f:
            if "ОПИСАНИЕ" not in f.read():
                problems.append("mzdump.ru.txt is not the Russian manual page")
        version = runner.linux_run(["--version"])
        got = runner.run([runner.wine, os.path.join(unpacked, folder, "mzdump.exe"), "--version"])
        if got != version:
            problems.append(f"the zipped mzdump.exe --version gave {got!r}, Linux {version!r}")
        if not folder.startswith("mzdump-") or version[1].split(b"\n")[0].split(b" ")[-1].decode() \
                not in folder:
            problems.append(f"{folder} does not carry the version {version[1][:40]!r}")
    runner.result("release zip", problems)


if __name__ == "__main__":
    sys.exit(main())
