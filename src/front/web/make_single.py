#!/usr/bin/env python3
"""Makes the page one file that opens from the disk: the style, the page's script and the PC
(built together with the WebAssembly inside) and the pictures, all inside index.html.

usage: make_single.py INDEX_HTML PAGE_CSS KORVANEL_JS OUT_HTML PICTURE...
"""
import base64
import json
import os
import re
import sys


def inline_script(text):
    # Nothing inside may close the script element early.
    return "<script>" + text.replace("</script", "<\\/script") + "</script>"


def replace_once(html, old, new):
    if html.count(old) != 1:
        sys.exit(f"make_single.py: the page does not hold {old!r} exactly once")
    return html.replace(old, new)


def main(argv):
    if len(argv) < 5:
        sys.exit(__doc__)
    index, css, korvanel_js, out = argv[1:5]
    pictures = {}
    for path in argv[5:]:
        with open(path, "rb") as f:
            pictures[os.path.basename(path)] = base64.b64encode(f.read()).decode("ascii")
    with open(index, encoding="utf-8") as f:
        html = f.read()
    # What the site fetches beside the page is inside this one.
    html = re.sub(r'<link rel="preload"[^>]*>\n', "", html)
    with open(css, encoding="utf-8") as f:
        html = replace_once(html, '<link rel="stylesheet" href="page.css">',
                            "<style>\n" + f.read() + "</style>")
    with open(korvanel_js, encoding="utf-8") as f:
        html = replace_once(html, '<script src="korvanel.js"></script>',
                            inline_script("window.korvanelPictures = " + json.dumps(pictures) + ";") +
                            "\n" + inline_script(f.read()))
    os.makedirs(os.path.dirname(out) or ".", exist_ok=True)
    with open(out + ".part", "w", encoding="utf-8") as f:
        f.write(html)
    os.replace(out + ".part", out)


if __name__ == "__main__":
    main(sys.argv)
