#!/usr/bin/python3
"""Documents the .deb carries, compressed as Debian wants them (gzip -9n).

  debian-docs.py manpage PLAYER OUT.gz   the man page, from PLAYER --help
  debian-docs.py gzip IN OUT.gz          a file as it is
"""
import gzip
import re
import subprocess
import sys


def write_gzip(path, data):
    with open(path, "wb") as out:
        with gzip.GzipFile(filename="", mode="wb", compresslevel=9, fileobj=out, mtime=0) as packed:
            packed.write(data)


def roff(text):
    return text.replace("\\", "\\e").replace("-", "\\-")


def man_page(help_text, version):
    lines = help_text.rstrip("\n").split("\n")
    description, options = [], []
    for line in lines[1:]:
        if line.startswith("  -"):
            name, text = (re.split(r"\s{2,}", line.strip(), maxsplit=1) + [""])[:2]
            options.append([name, text])
        elif options:
            options[-1][1] += " " + line.strip()
        else:
            description.append(line.strip())
    page = [
        '.TH PLAYER 1 "" "demo-player %s" "User Commands"' % version,
        ".SH NAME",
        "player \\- real\\-time demo player",
        ".SH SYNOPSIS",
        ".B player",
        "[\\fIoptions\\fR] [\\fIFOLDER\\fR]",
        ".SH DESCRIPTION",
        roff(" ".join(description)),
        ".PP",
        "The included production is in /usr/share/demo\\-player: "
        "\\fBplayer /usr/share/demo\\-player\\fR plays it.",
        ".SH OPTIONS",
    ]
    for name, text in options:
        page += [".TP", ".B " + roff(name), roff(text)]
    page += [".SH EXIT STATUS", "0 when the movie played or was captured to its end, 1 on an error, 2 for options "
             "it does not take, 130 and 143 when stopped by SIGINT or SIGTERM."]
    return "\n".join(page) + "\n"


def main():
    if sys.argv[1] == "manpage":
        player, out = sys.argv[2], sys.argv[3]
        help_text = subprocess.run([player, "--help"], check=True, capture_output=True, text=True).stdout
        version = subprocess.run([player, "--version"], check=True, capture_output=True, text=True).stdout.split()[-1]
        write_gzip(out, man_page(help_text, version).encode())
    else:
        with open(sys.argv[2], "rb") as source:
            write_gzip(sys.argv[3], source.read())


main()
