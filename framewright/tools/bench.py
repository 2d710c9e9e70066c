#!/usr/bin/env python3
"""framewright on large documents: time, peak resident memory, same output.

Each case is a document generated here (nothing large is kept in the tree):
the sample Untitled.xib with bulk content put inside its <data> element, so
the demonstration finds its window and prints the whole tree. The program is
copied into a scratch folder beside the document and run there on one core;
its standard output is hashed as it arrives (a pipe, never a file) and its
standard error kept.

    python3 framewright/tools/bench.py build/framewright
    python3 framewright/tools/bench.py --reference OLD/framewright build/framewright
    python3 framewright/tools/bench.py --only attributes,empty --cpu 3 build/framewright
    python3 framewright/tools/bench.py --compare-only --reference OLD/framewright \\
        --corpus fuzz/corpus/fuzz_xib build/framewright

Prints per case the document's bytes, the wall and processor time and the
peak resident memory (from GNU time, installed when missing) and that memory
as a multiple of the document; with --reference the same for the other
program and whether standard output, standard error and exit status are byte
for byte the same. --corpus adds
every file of a folder to the comparison (not to the figures), as do a few
small malformed and too-deep documents. The exit status is 1 when any
comparison differs.
"""
import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = os.path.join(HERE, "..", "Untitled.xib")
MAX_DEPTH = 1000  # the parser refuses deeper documents
TEN_MB = 10_000_000
TIME = "/usr/bin/time"


def sample_bytes():
    with open(SAMPLE, "rb") as f:
        return f.read()


def with_bulk(bulk):
    """The sample with `bulk` as the first content of its <data> element (depth 2)."""
    sample = sample_bytes()
    at = sample.index(b"<data>") + len(b"<data>")
    return sample[:at] + bulk + sample[at:]


def attributes_case():
    # One element with 100,000 attributes.
    parts = [b"<many"]
    for i in range(100_000):
        parts.append(b' a%d="%d"' % (i, i))
    parts.append(b"/>")
    return with_bulk(b"".join(parts))


def empty_case():
    # 2.5 million empty elements, 10 MB of them.
    return with_bulk(b"<e/>" * 2_500_000)


def windows_case():
    # The window object repeated: 13,312 more copies of its 17 lines, whitespace kept.
    sample = sample_bytes()
    start = sample.index(b"\t\t\t<object class=\"IBHIWindowTemplate\"")
    end = sample.index(b"\t\t\t</object>\n\t\t</object>", start) + len(b"\t\t\t</object>\n")
    return sample[:end] + sample[start:end] * 13_312 + sample[end:]


def deep_case():
    # Chains of nested elements reaching the nesting limit, one after another (2 MB:
    # every line of the printout is indented by 4 per level, so the output is 300 times
    # the document).
    depth = MAX_DEPTH - 2  # under <archive><data>
    chain = b"<d>" * depth + b"</d>" * depth
    return with_bulk(chain * (2_000_000 // len(chain)))


def text_case():
    # A text node after every empty element: two nodes per five bytes.
    return with_bulk(b"<e/>x" * (TEN_MB // 5))


def long_values_case():
    # 100 elements with a 100,000-byte attribute value each.
    value = b"".join(b"%05d " % i for i in range(100_000 // 6)).ljust(100_000, b"v")
    return with_bulk(b"".join(b'<v n="%d" value="%s"/>' % (i, value) for i in range(100)))


def long_text_case():
    # One text node of 10 MB, in lines of 100 characters.
    line = (b"text " * 20)[:99] + b"\n"
    return with_bulk(b"<t>" + line * (TEN_MB // 100) + b"</t>")


CASES = [
    ("sample", "the sample Untitled.xib", sample_bytes),
    ("attributes", "one element with 100,000 attributes", attributes_case),
    ("empty", "2,500,000 empty elements", empty_case),
    ("windows", "the window object repeated 13,312 times, whitespace kept", windows_case),
    ("deep", "chains of 1000 nested elements, repeated", deep_case),
    ("text", "an empty element and a one-character text, repeated", text_case),
    ("values", "100 attribute values of 100,000 bytes", long_values_case),
    ("longtext", "one text node of 10,000,000 bytes", long_text_case),
]

# Small documents for the comparison only: faults and limits must answer as before.
EDGE_DOCUMENTS = [
    ("too-deep", b"<a>" * (MAX_DEPTH + 1) + b"</a>" * (MAX_DEPTH + 1)),
    ("too-deep-in-sample", with_bulk(b"<d>" * (MAX_DEPTH - 1) + b"</d>" * (MAX_DEPTH - 1))),
    ("deepest-in-sample", with_bulk(b"<d>" * (MAX_DEPTH - 2) + b"</d>" * (MAX_DEPTH - 2))),
    ("mismatched", with_bulk(b"<a><b></a>")),
    ("undefined-entity", with_bulk(b"<a>&nowhere;</a>")),
    ("junk-after", sample_bytes() + b"<more/>"),
    ("truncated", sample_bytes()[:1000]),
    ("empty-file", b""),
    ("duplicate-attribute", with_bulk(b'<a x="1" x="2"/>')),
    ("entity-elements", b'<!DOCTYPE archive [<!ENTITY w "<q></q><e/>">]>' + with_bulk(b"&w;&w;")),
]


class Run:
    def __init__(self, seconds, cpu_seconds, peak_kib, status, out_digest, out_bytes, err):
        self.seconds = seconds
        self.cpu_seconds = cpu_seconds
        self.peak_kib = peak_kib
        self.status = status
        self.out_digest = out_digest
        self.out_bytes = out_bytes
        self.err = err

    def same_as(self, other):
        return (self.status, self.out_digest, self.err) == (other.status, other.out_digest, other.err)


def time_program():
    """GNU time, installed when missing. It measures the program from a process of
    its own: a child forked from this script would start with the script's memory."""
    if not os.path.exists(TIME):
        subprocess.run(["apt-get", "install", "-y", "time"], check=True, stdout=subprocess.DEVNULL)
    return TIME


def run_program(program, document, scratch, cpu):
    """Runs a copy of `program` beside `document` (as Untitled.xib)."""
    folder = tempfile.mkdtemp(dir=scratch)
    copy = os.path.join(folder, "framewright")
    shutil.copy2(program, copy)
    with open(os.path.join(folder, "Untitled.xib"), "wb") as f:
        f.write(document)
    err_path = os.path.join(folder, "stderr")
    usage_path = os.path.join(folder, "usage")
    digest = hashlib.sha256()
    out_bytes = 0
    with open(err_path, "wb") as err_file:
        pin = (lambda: os.sched_setaffinity(0, {cpu})) if cpu is not None else None
        child = subprocess.Popen([time_program(), "-q", "-f", "%e %U %S %M", "-o", usage_path, copy],
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=err_file,
                                 cwd=scratch, preexec_fn=pin)
        while True:
            chunk = child.stdout.read(1 << 20)
            if not chunk:
                break
            digest.update(chunk)
            out_bytes += len(chunk)
        child.stdout.close()
        child.wait()
    with open(err_path, "rb") as f:
        err = f.read()
    with open(usage_path) as f:
        usage = f.read().split()
    shutil.rmtree(folder)
    # GNU time gives the program's status as its own.
    return Run(float(usage[0]), float(usage[1]) + float(usage[2]), int(usage[3]), child.returncode,
               digest.hexdigest(), out_bytes, err)


def describe(run, size):
    mib = run.peak_kib / 1024
    return "%6.2f s (%5.2f s cpu) %7.1f MiB %6.1f x" % (run.seconds, run.cpu_seconds, mib,
                                                       run.peak_kib * 1024 / max(size, 1))


def idlest_cpu():
    """The allowed core that was idle the longest over a tenth of a second."""
    def idle_times():
        times = {}
        with open("/proc/stat") as f:
            for line in f:
                fields = line.split()
                if fields[0].startswith("cpu") and fields[0] != "cpu":
                    times[int(fields[0][3:])] = int(fields[4]) + int(fields[5])
        return times
    allowed = os.sched_getaffinity(0)
    try:
        before = idle_times()
        time.sleep(0.1)
        after = idle_times()
    except OSError:
        return max(allowed)
    return max(allowed, key=lambda cpu: (after.get(cpu, 0) - before.get(cpu, 0), cpu))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program", help="the framewright to measure")
    parser.add_argument("--reference", help="another framewright whose output must be the same")
    parser.add_argument("--only", metavar="CASE,...", help="measure only these cases: " +
                        ", ".join(c[0] for c in CASES))
    parser.add_argument("--corpus", metavar="DIR", help="also compare on every file of DIR")
    parser.add_argument("--compare-only", action="store_true", help="skip the large cases")
    parser.add_argument("--cpu", type=int, help="the core to run on (default: the idlest one allowed)")
    args = parser.parse_args()
    cpu = args.cpu if args.cpu is not None else idlest_cpu()
    only = args.only.split(",") if args.only else None
    if only and not set(only) <= {c[0] for c in CASES}:
        parser.error("unknown case in --only " + args.only)

    scratch = tempfile.mkdtemp(prefix="framewright-bench-")
    failed = False
    try:
        if not args.compare_only:
            print("%-10s %11s  %-42s  %s" % ("case", "bytes", "time, peak memory, x document",
                                             "reference" if args.reference else ""))
            for name, _, make in CASES:
                if only and name not in only:
                    continue
                document = make()
                run = run_program(args.program, document, scratch, cpu)
                line = "%-10s %11d  %s" % (name, len(document), describe(run, len(document)))
                if args.reference:
                    old = run_program(args.reference, document, scratch, cpu)
                    same = run.same_as(old)
                    failed |= not same
                    line += "   %s   %s" % (describe(old, len(document)), "same" if same else "DIFFERENT")
                print(line + "   (%d bytes out)" % run.out_bytes, flush=True)
        if args.reference:
            documents = list(EDGE_DOCUMENTS)
            if args.corpus:
                for entry in sorted(os.listdir(args.corpus)):
                    with open(os.path.join(args.corpus, entry), "rb") as f:
                        documents.append((entry, f.read()))
            different = []
            for name, document in documents:
                if not run_program(args.program, document, scratch, cpu).same_as(
                        run_program(args.reference, document, scratch, cpu)):
                    different.append(name)
            failed |= bool(different)
            print("compared %d small documents: %s" % (len(documents),
                                                       "DIFFERENT: " + " ".join(different) if different
                                                       else "all the same"))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
