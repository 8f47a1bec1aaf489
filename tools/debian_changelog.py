#!/usr/bin/python3
"""Writes CHANGELOG.md as a Debian changelog: the form Debian's tools read from
a native package's /usr/share/doc/PACKAGE/changelog.gz.

    tools/debian_changelog.py CHANGELOG.md PACKAGE MAINTAINER OUTPUT

Each "## VERSION (YYYY-MM-DD)" entry becomes one stanza, its text indented
beneath, signed by MAINTAINER at noon UTC of its day.
"""
import argparse
import datetime
import email.utils
import pathlib
import re
import textwrap

HEADING = re.compile(r'^## (\S+) \((\d{4}-\d{2}-\d{2})\)$')


def entries(markdown):
    """(version, day, lines) for each release, newest first as the file has them."""
    found = []
    for line in markdown.splitlines():
        heading = HEADING.match(line)
        if heading:
            found.append((heading[1], datetime.date.fromisoformat(heading[2]), []))
        elif found:
            found[-1][2].append(line)
    return found


def stanza(package, maintainer, version, day, lines):
    noon = datetime.datetime.combine(day, datetime.time(12), datetime.timezone.utc)
    body = textwrap.indent('\n'.join(lines).strip('\n'), '  ', lambda line: line.strip())
    return (f'{package} ({version}) unstable; urgency=medium\n\n{body}\n\n'
            f' -- {maintainer}  {email.utils.format_datetime(noon)}\n')


def main():
    parser = argparse.ArgumentParser(description='Writes CHANGELOG.md as a Debian changelog.')
    parser.add_argument('changelog', type=pathlib.Path)
    parser.add_argument('package')
    parser.add_argument('maintainer')
    parser.add_argument('output', type=pathlib.Path)
    args = parser.parse_args()
    releases = entries(args.changelog.read_text(encoding='utf-8'))
    if not releases:
        parser.error(f'{args.changelog} has no "## VERSION (YYYY-MM-DD)" entry')
    args.output.write_text('\n'.join(stanza(args.package, args.maintainer, *release) for release in releases),
                           encoding='utf-8')


if __name__ == '__main__':
    main()
