"""The program's open dialog as a screen reader sees it, through the accessibility bus.

Reads requests from stdin, a line each ("ID PID ..." with an ID of the asker's choosing), and
answers each with its lines and then a line ". ID":

  PID text      the texts of the open dialogs of the program with process id PID, a line each: its
                labels, then "entry: " and the text of a text box, if it has one
  PID button L  "X Y": the middle of its button labelled L, on the screen (nothing when none)

One client for a whole test: at each new client GTK 3's accessibility bridge lists the widgets of
the dialogs closed before, and logs a CRITICAL for each (the program's log must stay clean).
Only the program's top-level alerts and dialogs are read, never its main window: while a page's
dialog is open the page's process waits for the answer and does not answer the bus either.
"""
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

DIALOG_ROLES = (Atspi.Role.ALERT, Atspi.Role.DIALOG)


def children(node):
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield child


def descendants(node):
    for child in children(node):
        yield child
        yield from descendants(child)


def dialogs(pid):
    desktop = Atspi.get_desktop(0)
    desktop.clear_cache()  # no events are followed: what was read before is read again
    for app in children(desktop):
        if app.get_process_id() == pid:
            app.clear_cache()
            for child in children(app):
                if child.get_role() in DIALOG_ROLES:
                    yield child


def text_of(node):
    return Atspi.Text.get_text(node, 0, -1) if "Text" in node.get_interfaces() else ""


def answer(pid, what, label):
    for dialog in dialogs(pid):
        for node in descendants(dialog):
            role = node.get_role()
            if what == "text" and role == Atspi.Role.LABEL and text_of(node):
                yield text_of(node)
            elif what == "text" and role in (Atspi.Role.ENTRY, Atspi.Role.TEXT):
                yield "entry: " + text_of(node)
            elif what == "button" and role == Atspi.Role.PUSH_BUTTON and node.get_name() == label:
                box = node.get_extents(Atspi.CoordType.SCREEN)
                yield f"{box.x + box.width // 2} {box.y + box.height // 2}"
                return


def main():
    for request in sys.stdin:
        ask, pid, what, *label = request.split(maxsplit=3)
        try:
            for line in answer(int(pid), what, label[0].strip() if label else ""):
                print(line)
        except GLib.Error as error:  # a dialog closing while it is read
            print(f"# {error}", file=sys.stderr)
        print(f". {ask}", flush=True)


if __name__ == "__main__":
    main()
