#!/usr/bin/env python3
"""Writes the contents page and the search index of the help book in data/DOCs/ from its pages.

Each topic page is data/DOCs/<topic>.html with a <title> and its text; the contents page lists
the pages by subject and in alphabetical order, and search_index.js holds each page's title and
words for the search page, which a browser cannot read from the files themselves.
Usage: scripts/help_book.py [--check]   (--check: exit 1 when the written files are out of date)
"""

import html
import json
import os
import re
import sys

DOCS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "DOCs")

# The subjects of the contents page, each with its topics in reading order.
SUBJECTS = [
    ("Getting started", ["Quickstart", "concepts", "Benefits", "Tutorial", "UserInterface",
                         "StartPanel"]),
    ("The project", ["ProjectPanel", "BeanSelector", "GeneralBeanInspector", "BeanTiming",
                     "ConfigurationProperties", "ConfigurationsEdit", "BeanInspDefaultValue",
                     "DadarevBeans", "InheritanceAndSharing", "BeanManager", "BeansPaletteEditor", "ChooseIcon",
                     "Tablesettings", "ErrorWindow"]),
    ("The target CPU", ["TargetCPU", "CPUperipherals", "peripheralinit", "PeripheralsUsage",
                        "CPUStructure", "DMemoryMap2", "ResourceMeter", "CpuParametersOverview",
                        "CpuTypesOverview", "ApplicationOptions"]),
    ("Code and build", ["FileEditor", "SmartBeanModules", "EnvironmentOptions",
                        "ProjectOptions"]),
    ("Debugging", ["Breakpoints", "Watches", "CPURegisters", "Dump", "DIVT", "Browser"]),
    ("Setting up", ["HelpMenu", "ToolsSetup"]),
]

# Pages of the book that are no topic of their own.
FRAME_PAGES = {"index", "contents", "search"}

NAV = ('<p style="font-size:small"><a href="index.html">Help start</a> &middot; '
       '<a href="contents.html">Contents and index</a> &middot; '
       '<a href="search.html">Search</a></p>')


def read_page(topic):
    with open(os.path.join(DOCS, topic + ".html"), encoding="utf-8") as f:
        text = f.read()
    title = re.search(r"<title>(.*?)</title>", text, re.S)
    if not title:
        sys.exit(f"help_book.py: {topic}.html has no <title>")
    body = re.sub(r"<title>.*?</title>|<!--.*?-->|<[^>]+>", " ", text.replace(NAV, ""), flags=re.S)
    words = sorted({w.lower() for w in re.findall(r"[\w/]{3,}", html.unescape(body))})
    return html.unescape(title.group(1)), words


def build():
    topics = sorted(name[:-5] for name in os.listdir(DOCS)
                    if name.endswith(".html") and name[:-5] not in FRAME_PAGES)
    listed = [t for _, group in SUBJECTS for t in group]
    unlisted = sorted(set(topics) - set(listed))
    missing = sorted(set(listed) - set(topics))
    if unlisted or missing:
        sys.exit(f"help_book.py: pages without a subject: {unlisted}; subjects without a page: "
                 f"{missing}")
    pages = {t: read_page(t) for t in topics}
    lines = ['<!DOCTYPE html>',
             '<html><head><meta charset="utf-8"><title>Contents and index</title></head>',
             '<body style="font-family:sans-serif">', NAV, '<h2>Contents</h2>']
    for subject, group in SUBJECTS:
        lines.append(f"<h3>{html.escape(subject)}</h3>")
        lines.append("<ul>")
        lines += [f'<li><a href="{t}.html">{html.escape(pages[t][0])}</a></li>' for t in group]
        lines.append("</ul>")
    lines.append('<h2 id="index">Index</h2>')
    lines.append("<ul>")
    for t in sorted(topics, key=lambda t: pages[t][0].removeprefix("The ").lower()):
        title = pages[t][0]
        shown = title.removeprefix("The ") + (", the" if title.startswith("The ") else "")
        lines.append(f'<li><a href="{t}.html">{html.escape(shown)}</a></li>')
    lines += ["</ul>", "</body></html>", ""]
    index = [{"page": t + ".html", "title": pages[t][0], "words": " ".join(pages[t][1])}
             for t in listed]
    script = ("// Written by scripts/help_book.py from the pages; do not edit.\n"
              "var HELP_INDEX = " + json.dumps(index, indent=0, ensure_ascii=False) + ";\n")
    return {"contents.html": "\n".join(lines), "search_index.js": script}


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    for name, text in build().items():
        path = os.path.join(DOCS, name)
        old = open(path, encoding="utf-8").read() if os.path.exists(path) else None
        if old == text:
            continue
        if check:
            stale.append(name)
        else:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
    if stale:
        print("help_book.py: out of date, run scripts/help_book.py: " + ", ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
