#!/usr/bin/env python3
"""Makes the site one file that opens from the disk: the tutorial's page with the converter's
as a second view of it (#convert), the styles, the pages' scripts and the PC (built together
with the WebAssembly inside) and the pictures, all inside index.html.

usage: make_single.py INDEX_HTML CONVERT_HTML PAGE_CSS CONVERT_CSS KORVANEL_JS OUT_HTML PICTURE...
"""
import base64
import json
import os
import re
import sys

# Shows the view the address names, #convert the converter's and any other the tutorial's;
# the pages' links to each other name them.
VIEWS = """(function () {
  var titles = {tutorial: document.title, convert: %s};
  function show(moved) {
    var converter = location.hash === '#convert';
    document.body.classList.toggle('converter', converter);
    document.title = converter ? titles.convert : titles.tutorial;
    if (!moved) return;
    var to = document.getElementById(converter ? 'converter-title' : 'screen');
    if (to !== null) to.focus();
  }
  window.addEventListener('hashchange', function () { show(true); });
  show(false);
})();"""


def inline_script(text):
    # Nothing inside may close the script element early.
    return "<script>" + text.replace("</script", "<\\/script") + "</script>"


def replace_once(html, old, new):
    if html.count(old) != 1:
        sys.exit(f"make_single.py: the page does not hold {old!r} exactly once")
    return html.replace(old, new)


def between(html, start, end, what):
    begin = html.find(start)
    finish = html.find(end, begin)
    if begin < 0 or finish < 0:
        sys.exit(f"make_single.py: {what} not found")
    return html[begin:finish]


def main(argv):
    if len(argv) < 7:
        sys.exit(__doc__)
    index, convert, page_css, convert_css, korvanel_js, out = argv[1:7]
    pictures = {}
    for path in argv[7:]:
        with open(path, "rb") as f:
            pictures[os.path.basename(path)] = base64.b64encode(f.read()).decode("ascii")
    with open(index, encoding="utf-8") as f:
        html = f.read()
    with open(convert, encoding="utf-8") as f:
        converter_page = f.read()
    # What the site fetches beside the page is inside this one.
    html = re.sub(r'<link rel="preload"[^>]*>\n', "", html)
    styles = ""
    for css in (page_css, convert_css):
        with open(css, encoding="utf-8") as f:
            styles += f.read()
    html = replace_once(html, '<link rel="stylesheet" href="page.css">',
                        "<style>\n" + styles + "</style>")
    converter = between(converter_page, '<div id="converter">', '<script src="korvanel.js">',
                        "the converter's part of its page")
    title = between(converter_page, "<title>", "</title>", "the converter's title")[len("<title>"):]
    # The pages' links to each other: views of this one.
    html = html.replace('href="convert.html"', 'href="#convert"')
    converter = converter.replace('href="index.html"', 'href="#tutorial"')
    with open(korvanel_js, encoding="utf-8") as f:
        html = replace_once(html, '<script src="korvanel.js"></script>',
                            converter +
                            inline_script(VIEWS % json.dumps(title)) + "\n" +
                            inline_script("window.korvanelPictures = " + json.dumps(pictures) + ";") +
                            "\n" + inline_script(f.read()))
    os.makedirs(os.path.dirname(out) or ".", exist_ok=True)
    with open(out + ".part", "w", encoding="utf-8") as f:
        f.write(html)
    os.replace(out + ".part", out)


if __name__ == "__main__":
    main(sys.argv)
