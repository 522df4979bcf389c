#!/usr/bin/env python3
"""Writes the action editor's help pages from docs/actions.md.

    make_action_help.py ACTIONS_MD OUTPUT_FOLDER

One page per help category (Grids.html, Tables.html, ...) with an anchor per
action (its name), the reference page ActionCommandReference.html (the
conventions, the list of all actions, and the actions that have no category
page), OpeningADatabase.html (the connection dialogs' page, from the body in
OpeningADatabase.html beside this script) and contents.txt for the help
viewer. The category of an action comes
from its id, as the editor's Help button chooses the page; a test checks
that every registered action has its anchor on the page the editor opens.
"""

import html
import os
import re
import sys

# Category page, its title, a sentence for the author, and the action ids it
# holds. Every other id from 200 to 285 but 230 is on the Grids page.
CATEGORIES = [
    ("Database", "Database", "Open, create, compact and close databases.",
     [200, 201, 269, 270, 285]),
    ("Tables", "Tables",
     "Open and close tables, create and change them, and ask what a database holds.",
     [202, 203, 219, 224, 231, 250, 251, 252, 253, 266, 267, 274, 275, 276]),
    ("Grids", "Grids",
     "Show a table as a grid in a rectangle of your page and set how it looks and behaves.",
     None),
    ("Navigation", "Navigation", "Move through the records of an open table.",
     [207, 208, 209, 210, 225]),
    ("AddModify", "Add/Modify", "Add, delete and refresh records.",
     [232, 233, 234, 235, 243, 273]),
    ("AdvancedAddModify", "Advanced Add/Modify",
     "Decide when changes to a record are saved, and save or drop them yourself.",
     [240, 241, 242]),
    ("SearchQuery", "Search/Query", "Find records and show only the ones you want.",
     [205, 206, 245, 246]),
    ("AdvancedSQL", "Advanced SQL", "Run SQL statements of your own.", [204]),
    ("SortIndex", "Sort/Index", "Sort a table and manage its indexes.",
     [220, 221, 222, 223, 271]),
    ("SimpleReporting", "Simple Reporting", "Print a table as a list with headers and footers.",
     [262, 263, 264, 265]),
    ("AdvancedReporting", "Advanced Reporting",
     "Preview and print reports laid out in the report designer.", [282, 283, 284]),
    ("ImportExport", "Import/Export", "Write tables to HTML, XML and CSV files and read CSV files.",
     [226, 227, 228, 229, 244, 247, 248, 249]),
    ("StoredProcedures", "Stored Procedures", "Run the stored procedures of a database server.",
     [212, 213, 214, 215, 277, 278]),
    ("Math", "Math", "Sum, count and compare the values of a field.", [236, 237, 238, 239]),
    ("Miscellaneous", "Miscellaneous", "Error messages and the texts of the navigation bar.",
     [211, 272]),
]
REFERENCE = "ActionCommandReference"
# The page the connection frames, the Database ID dialogs, the wizard and the
# data-link dialog open, with its sections as they are listed in the contents.
OPENING = "OpeningADatabase"
OPENING_SECTIONS = [
    ("Database ID", "DatabaseID"),
    ("Database Source", "DatabaseSource"),
    ("Connection String Wizards", "ConnectionWizards"),
    ("Test Connection", "TestConnection"),
    ("Database ID Browser", "DatabaseIDBrowser"),
    ("Edit Database ID", "EditDatabaseID"),
    ("Access files", "AccessFiles"),
]


def category_of(action_id):
    for word, _title, _intro, ids in CATEGORIES:
        if ids is not None and action_id in ids:
            return word
    if 200 <= action_id <= 285 and action_id != 230:
        return "Grids"
    return REFERENCE


# ---- markdown (the part docs/actions.md uses) --------------------------------------------

def inline(text):
    parts = re.split(r"(`[^`]*`)", text)
    out = []
    for part in parts:
        if len(part) >= 2 and part.startswith("`") and part.endswith("`"):
            out.append("<code>" + html.escape(part[1:-1], quote=False) + "</code>")
        else:
            part = html.escape(part, quote=False)
            part = re.sub(r"\*\*(.+?)\*\*", r"<b>\1</b>", part)
            part = re.sub(r"\[([^\]]+)\]\(([^)]+)\)", r"\1", part)
            out.append(part)
    return "".join(out)


def table_cells(line):
    line = line.strip()
    if line.startswith("|"):
        line = line[1:]
    if line.endswith("|"):
        line = line[:-1]
    return [c.strip() for c in line.split("|")]


def to_html(lines):
    """The block elements of a markdown part, as HTML."""
    out = []
    i = 0
    n = len(lines)
    while i < n:
        line = lines[i]
        stripped = line.strip()
        if not stripped or stripped.startswith("<!--"):
            i += 1
            continue
        if line.startswith("    "):
            code = []
            while i < n and (lines[i].startswith("    ") or not lines[i].strip()):
                code.append(lines[i][4:])
                i += 1
            while code and not code[-1].strip():
                code.pop()
            out.append("<pre>" + html.escape("\n".join(code), quote=False) + "</pre>")
            continue
        if stripped.startswith("|"):
            rows = []
            while i < n and lines[i].strip().startswith("|"):
                rows.append(table_cells(lines[i]))
                i += 1
            head, body = rows[0], [r for r in rows[1:] if not all(set(c) <= set("-: ") for c in r)]
            t = ['<table border="1" cellspacing="0" cellpadding="4">', "<tr>"]
            t += ["<th>" + inline(c) + "</th>" for c in head]
            t.append("</tr>")
            for r in body:
                t.append("<tr>" + "".join("<td>" + inline(c) + "</td>" for c in r) + "</tr>")
            t.append("</table>")
            out.append("\n".join(t))
            continue
        if stripped.startswith("> "):
            quote = []
            while i < n and lines[i].strip().startswith(">"):
                quote.append(lines[i].strip()[1:].strip())
                i += 1
            out.append('<p class="hint"><i>' + inline(" ".join(quote)) + "</i></p>")
            continue
        if stripped.startswith("- "):
            items = []
            while i < n and (lines[i].strip().startswith("- ")
                             or (lines[i].startswith("  ") and lines[i].strip() and items)):
                if lines[i].strip().startswith("- "):
                    items.append(lines[i].strip()[2:])
                else:
                    items[-1] += " " + lines[i].strip()
                i += 1
            out.append("<ul>" + "".join("<li>" + inline(t) + "</li>" for t in items) + "</ul>")
            continue
        para = []
        while i < n:
            s = lines[i].strip()
            if (not s or s.startswith("|") or s.startswith("> ") or s.startswith("- ")
                    or s.startswith("<!--") or lines[i].startswith("    ")):
                break
            para.append(s)
            i += 1
        # A line that starts a new statement ("Errors:", "Editor:") starts a
        # new line in the page too; the others continue the paragraph.
        merged = []
        for p in para:
            if merged and not re.match(r"^(Errors|Writes|Options|Editor|Editor example|Variables)\b", p):
                merged[-1] += " " + p
            else:
                merged.append(p)
        out.append("<p>" + "<br>".join(inline(m) for m in merged) + "</p>")
    return "\n".join(out)


# ---- docs/actions.md -------------------------------------------------------------------

class Action:
    def __init__(self, name):
        self.name = name
        self.id = None
        self.lines = []


def read_actions(text):
    """The general part (before the first category) and the actions in order."""
    lines = text.splitlines()
    general = []
    actions = []
    current = None
    seen_category = False
    for line in lines:
        if line.startswith("## "):
            seen_category = seen_category or line[3:].strip() not in (
                "Conventions", "Type names in table definitions")
            if current:
                actions.append(current)
                current = None
            if not seen_category:
                general.append(line)
            continue
        if line.startswith("### "):
            if current:
                actions.append(current)
            current = Action(line[4:].strip())
            continue
        if current is not None:
            current.lines.append(line)
            m = re.search(r"\(id (\d+)\)", line)
            if m and current.id is None:
                current.id = int(m.group(1))
        elif not seen_category:
            general.append(line)
    if current:
        actions.append(current)
    return general, actions


STYLE = """<style type="text/css">
body { font-family: sans-serif; }
h1 { color: #1f3f77; }
h2 { color: #1f3f77; border-bottom: 1px solid #9fb4d8; margin-top: 24px; }
code, pre { font-family: monospace; }
pre { background: #f2f5fa; padding: 6px; }
th { background: #e4eaf4; text-align: left; }
.hint { color: #333355; }
</style>"""


def page(title, body):
    return ("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>"
            + html.escape(title) + "</title>\n" + STYLE + "</head><body>\n"
            + body + "\n</body></html>\n")


def action_section(action):
    body = ['<h2><a name="%s"></a>%s</h2>' % (action.name, html.escape(action.name))]
    body.append(to_html(action.lines))
    return "\n".join(body)


def general_part(general):
    # Headings of the general part become subheadings of the reference page.
    lines = []
    blocks = []
    for line in general[1:]:
        if line.startswith("## "):
            if lines:
                blocks.append(to_html(lines))
                lines = []
            title = line[3:].strip()
            blocks.append('<h2><a name="%s"></a>%s</h2>'
                          % (re.sub(r"\W", "", title), html.escape(title)))
        else:
            lines.append(line)
    if lines:
        blocks.append(to_html(lines))
    return "\n".join(blocks)


def main():
    if len(sys.argv) != 3:
        sys.stderr.write("usage: make_action_help.py ACTIONS_MD OUTPUT_FOLDER\n")
        return 2
    with open(sys.argv[1], encoding="utf-8") as f:
        general, actions = read_actions(f.read())
    missing = [a.name for a in actions if a.id is None]
    if missing:
        sys.stderr.write("make_action_help.py: no id for " + ", ".join(missing) + "\n")
        return 1
    out = sys.argv[2]
    os.makedirs(out, exist_ok=True)

    by_page = {}
    for a in actions:
        by_page.setdefault(category_of(a.id), []).append(a)

    contents = ["Ombrexa Help", "Action Command Reference\t%s.html" % REFERENCE]
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), OPENING + ".html"),
              encoding="utf-8") as f:
        opening = f.read()
    with open(os.path.join(out, OPENING + ".html"), "w", encoding="utf-8") as f:
        f.write(page("Opening a Database", opening.strip()))
    contents.append("  Opening a Database\t%s.html" % OPENING)
    contents += ["    %s\t%s.html#%s" % (title, OPENING, anchor)
                 for title, anchor in OPENING_SECTIONS]
    for word, title, intro, _ids in CATEGORIES:
        members = by_page.get(word, [])
        body = ["<h1>%s actions</h1>" % html.escape(title), "<p>%s</p>" % html.escape(intro)]
        body.append("<p>" + " &middot; ".join('<a href="#%s">%s</a>' % (a.name, a.name)
                                              for a in members) + "</p>")
        body.append('<p>See also the <a href="%s.html">Action Command Reference</a> for what '
                    "every action shares: Database IDs, Table IDs, options, colours and "
                    "fonts.</p>" % REFERENCE)
        body += [action_section(a) for a in members]
        with open(os.path.join(out, word + ".html"), "w", encoding="utf-8") as f:
            f.write(page(title + " actions", "\n".join(body)))
        contents.append("  %s\t%s.html" % (title, word))
        contents += ["    %s\t%s.html#%s" % (a.name, word, a.name) for a in members]

    own = by_page.get(REFERENCE, [])
    body = ["<h1>Action Command Reference</h1>",
            "<p>Ombrexa adds database actions to your publication. Each action page below "
            "tells what the action does, what you give it, the options it reads, the "
            "variables it writes and the errors it can report. In the action editor, the "
            "Help button opens the page of the action you are editing.</p>",
            "<h2>Actions by category</h2><ul>"]
    for word, title, _intro, _ids in CATEGORIES:
        members = by_page.get(word, [])
        body.append('<li><a href="%s.html">%s</a>: %s</li>' % (word, html.escape(title), ", ".join(
            '<a href="%s.html#%s">%s</a>' % (word, a.name, a.name) for a in members)))
    if own:
        body.append("<li>Other actions: " + ", ".join(
            '<a href="#%s">%s</a>' % (a.name, a.name) for a in own) + "</li>")
    body.append("</ul>")
    body.append(general_part(general))
    body += [action_section(a) for a in own]
    with open(os.path.join(out, REFERENCE + ".html"), "w", encoding="utf-8") as f:
        f.write(page("Action Command Reference", "\n".join(body)))
    contents += ["  %s\t%s.html#%s" % (a.name, REFERENCE, a.name) for a in own]

    with open(os.path.join(out, "contents.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(contents) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
