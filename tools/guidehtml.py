#!/usr/bin/python3
"""The user's guide as a page of its own: docs/guia.md made into one HTML file, with its style
inside it (for the screen and for printing on A4), which every browser shows with its accents
whatever the system's code page.

    guidehtml.py GUIDE.md OUTPUT.html

It uses Debian's python3-markdown (tables and fenced code). The guide writes a star inside a
formula (mx* = mx + t), never a single star for emphasis: only ** marks emphasis here."""

import html
import sys

import markdown
from markdown.inlinepatterns import SimpleTagInlineProcessor

STYLE = """
  body { font-family: "Segoe UI", "DejaVu Sans", Arial, sans-serif; line-height: 1.45;
         color: #111; background: #fff; margin: 0; }
  main { max-width: 52em; margin: 0 auto; padding: 1em 1.5em 3em; }
  h1 { font-size: 1.7em; margin-top: 0.4em; }
  h2 { font-size: 1.3em; margin-top: 1.6em; border-bottom: 1px solid #999; }
  table { border-collapse: collapse; margin: 0.8em 0; font-size: 0.92em; }
  th, td { border: 1px solid #888; padding: 0.2em 0.5em; vertical-align: top; text-align: left; }
  th { background: #e8e8e8; }
  code { font-family: "Cascadia Mono", Consolas, "DejaVu Sans Mono", monospace;
         font-size: 0.92em; }
  pre { background: #f2f2f2; border: 1px solid #ccc; padding: 0.5em 0.8em; overflow-x: auto; }
  @media print {
    @page { size: A4; margin: 18mm 16mm; }
    body { font-size: 10pt; }
    main { max-width: none; padding: 0; }
    h1, h2 { break-after: avoid; }
    table, pre, li { break-inside: avoid; }
    tr { break-inside: avoid; }
    th { background: none; }
    pre { background: none; white-space: pre-wrap; }
  }
"""


class StrongOnly(markdown.Extension):
    """Emphasis by ** alone: a lone * stays a star."""

    def extendMarkdown(self, md):
        md.inlinePatterns.deregister("em_strong")
        md.inlinePatterns.deregister("em_strong2")
        md.inlinePatterns.register(
            SimpleTagInlineProcessor(r"(\*\*)(.+?)\*\*", "strong"), "strong_only", 60)


def page_of(text):
    converter = markdown.Markdown(extensions=["tables", "fenced_code", StrongOnly()],
                                  output_format="html")
    body = converter.convert(text)
    title = next((line[2:].strip() for line in text.splitlines() if line.startswith("# ")),
                 "Guía del usuario")
    return ("<!DOCTYPE html>\n<html lang=\"es\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            f"<title>{html.escape(title)}</title>\n<style>{STYLE}</style>\n</head>\n<body>\n"
            f"<main>\n{body}\n</main>\n</body>\n</html>\n")


def main(arguments):
    if len(arguments) != 2:
        print("usage: guidehtml.py GUIDE.md OUTPUT.html", file=sys.stderr)
        return 2
    source, output = arguments
    with open(source, encoding="utf-8") as guide:
        text = guide.read()
    with open(output, "w", encoding="utf-8", newline="\n") as page:
        page.write(page_of(text))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
