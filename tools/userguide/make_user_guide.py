#!/usr/bin/env python3
"""Writes the user guide as a PDF from its text: the same bytes on every run.

    make_user_guide.py <text> <pdf>            writes the PDF
    make_user_guide.py <text> <pdf> --check    exits 1 unless <pdf> holds exactly those bytes

The text's lines starting with "# " are headings, "- " starts an item, a blank line ends a
paragraph. Only ASCII is written, in the two Helvetica faces every PDF viewer has, on A4 pages.
"""
import sys

PAGE_WIDTH, PAGE_HEIGHT = 595, 842
MARGIN = 64
TEXT_WIDTH = PAGE_WIDTH - 2 * MARGIN
BODY, HEADING, TITLE = 11, 15, 22

# Advance widths of Helvetica in thousandths of the font size, for the ASCII characters from the
# space on (its standard font metrics); the bold face is taken a little wider.
WIDTHS = [
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,
    333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,
    556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584,
]


def width(text, size, bold):
    total = sum(WIDTHS[ord(c) - 32] for c in text)
    return total * size / 1000.0 * (1.06 if bold else 1.0)


def wrap(text, size, bold, available):
    lines, line = [], ""
    for word in text.split():
        candidate = word if not line else line + " " + word
        if line and width(candidate, size, bold) > available:
            lines.append(line)
            line = word
        else:
            line = candidate
    if line:
        lines.append(line)
    return lines


def blocks(source):
    """(kind, text) for each heading, paragraph and item, in order."""
    result, paragraph = [], []

    def flush():
        if paragraph:
            result.append(("paragraph", " ".join(paragraph)))
            paragraph.clear()

    for raw in source.splitlines():
        line = raw.strip()
        if not line:
            flush()
        elif line.startswith("# "):
            flush()
            result.append(("heading", line[2:]))
        elif line.startswith("- "):
            flush()
            result.append(("item", line[2:]))
        else:
            paragraph.append(line)
    flush()
    return result


def escape(text):
    return text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")


def layout(source):
    """The text drawn on each page: a list of (font, size, x, y, text) per page."""
    pages, page = [[]], None
    y = PAGE_HEIGHT - MARGIN

    def line(leading, size, *texts):
        """One line below the last, on a new page when it does not fit; texts are (font, x, text)."""
        nonlocal y
        if y - leading - size < MARGIN:
            pages.append([])
            y = PAGE_HEIGHT - MARGIN
        y -= leading
        for font, x, text in texts:
            pages[-1].append((font, size, x, y, text))

    for number, (kind, text) in enumerate(blocks(source)):
        if kind == "heading":
            size = TITLE if number == 0 else HEADING
            y -= 0 if number == 0 else 10
            # A heading keeps a few lines of its text below it on its page.
            if number > 0 and y - size * 1.3 - 3 * BODY * 1.4 < MARGIN:
                pages.append([])
                y = PAGE_HEIGHT - MARGIN
            for row in wrap(text, size, True, TEXT_WIDTH):
                line(size * 1.3, size, ("F2", MARGIN, row))
        elif kind == "item":
            y -= 4
            for index, row in enumerate(wrap(text, BODY, False, TEXT_WIDTH - 16)):
                bullet = [("F1", MARGIN + 4, "-")] if index == 0 else []
                line(BODY * 1.4, BODY, *bullet, ("F1", MARGIN + 16, row))
        else:
            y -= 6
            for row in wrap(text, BODY, False, TEXT_WIDTH):
                line(BODY * 1.4, BODY, ("F1", MARGIN, row))
    return pages


def pdf(source):
    for c in source:
        if ord(c) > 126 or (ord(c) < 32 and c not in "\n"):
            raise SystemExit("the guide's text must be printable ASCII: %r" % c)
    pages = layout(source)
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        None,  # the page tree, once the pages are numbered
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>",
        b"<< /Title (Orvo Sonorum Tavish Orrin User Guide) /Producer (make_user_guide.py) >>",
    ]
    kids = []
    for page in pages:
        content = "".join(
            "BT /%s %g Tf %.2f %.2f Td (%s) Tj ET\n" % (font, size, x, y, escape(text))
            for font, size, x, y, text in page
        ).encode("ascii")
        objects.append(b"<< /Length %d >>\nstream\n" % len(content) + content + b"endstream")
        content_number = len(objects)
        objects.append(
            b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> "
            b"/Contents %d 0 R >>" % (PAGE_WIDTH, PAGE_HEIGHT, content_number)
        )
        kids.append(len(objects))
    objects[1] = b"<< /Type /Pages /Kids [%s] /Count %d >>" % (
        b" ".join(b"%d 0 R" % k for k in kids),
        len(kids),
    )

    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R /Info 5 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


def main(argv):
    if len(argv) not in (3, 4) or (len(argv) == 4 and argv[3] != "--check"):
        raise SystemExit(__doc__)
    with open(argv[1], encoding="ascii") as text:
        written = pdf(text.read())
    if len(argv) == 4:
        with open(argv[2], "rb") as existing:
            same = existing.read() == written
        print("user guide: %s" % ("the same bytes" if same else "DIFFERS from its text"))
        return 0 if same else 1
    with open(argv[2], "wb") as target:
        target.write(written)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
