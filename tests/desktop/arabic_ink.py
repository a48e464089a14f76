#!/usr/bin/python3
"""Reads the ink of the page's Arabic texts from the real window (the probe build) and checks that
each is drawn whole and keeps to its place:
  - a text in a box that clips is drawn exactly as it is with the clipping taken off;
  - the parts of an item named apart (a heading's name, English line, Bismillah and rule; a name and
    its transliteration) have inks that do not meet;
  - parts named within keep their ink inside the item's box;
  - a transliteration breaks only after a blank or a hyphen.
A part's ink is what changes on the screen when that part alone is hidden.
Usage: arabic_ink.py DB WINDOW ARTIFACT_DIR TAG KIND... (kinds: see probe/ink.js). Prints one
"ok"/"FAIL" line a kind and each fault; the exit code is the number of kinds that failed."""
import json
import os
import sqlite3
import subprocess
import sys
import time

import numpy

HERE = os.path.dirname(os.path.abspath(__file__))
INK = 24  # a part's ink: pixels whose channels change by more than this in sum when it is hidden
SAME = 48  # two drawings of a pixel differ where their channels differ by more than this in sum


class Probe:
    """The protocol of probe/probe.js: a script in kv 'probe_js', its answer in kv 'probe_out'."""

    def __init__(self, db):
        self.db = sqlite3.connect(db, timeout=10)
        self.runs = 0

    def __call__(self, script, seconds=60):
        self.runs += 1
        run_id = '%d-%d' % (os.getpid(), self.runs)
        with self.db:
            self.db.execute("INSERT OR REPLACE INTO kv VALUES('probe_js', ?)", (run_id + '\n' + script,))
        end = time.time() + seconds
        while time.time() < end:
            row = self.db.execute("SELECT value FROM kv WHERE key='probe_out'").fetchone()
            if row and row[0].split('\n', 1)[0] == run_id:
                out = row[0].split('\n', 1)[1]
                if out.startswith('ok:'):
                    return json.loads(out[3:])
                raise RuntimeError('the page failed: ' + out[4:])
            time.sleep(0.01)
        raise RuntimeError('the page did not answer: ' + script[:80])


class Shot:
    """A part of the window (AREA: x, y, w, h in the window; the whole window by default) as read
    from the screen; regions are given in window coordinates."""

    def __init__(self, origin, area):
        x, y, w, h = area
        self.ox, self.oy = x, y
        sx, sy = origin[0] + x, origin[1] + y
        grab = os.environ.get('LUMARA_SCREEN_GRAB')
        if grab:
            data = subprocess.run([grab, 'ppm', str(sx), str(sy), str(w), str(h)], check=True,
                                  capture_output=True).stdout
        else:
            data = subprocess.run(['import', '-window', 'root', '-crop', '%dx%d+%d+%d' % (w, h, sx, sy),
                                   '+repage', '-depth', '8', 'ppm:-'], check=True, capture_output=True).stdout
        fields, at = [], 0
        while len(fields) < 4:  # P6 W H MAX, then one blank, then the pixels
            while data[at:at + 1].isspace():
                at += 1
            end = at
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[at:end])
            at = end
        self.w, self.h = int(fields[1]), int(fields[2])
        self.px = numpy.frombuffer(data[at + 1:at + 1 + self.w * self.h * 3], dtype=numpy.uint8).reshape(
            self.h, self.w, 3).astype(numpy.int16)

    def part(self, region):
        x0, y0, w, h = clamp([region[0] - self.ox, region[1] - self.oy, region[2], region[3]], self)
        return self.px[y0:y0 + h, x0:x0 + w], x0 + self.ox, y0 + self.oy

    def save(self, path, region):
        pixels, _, _ = self.part(region)
        ppm = b'P6 %d %d 255\n' % (pixels.shape[1], pixels.shape[0]) + pixels.astype(numpy.uint8).tobytes()
        subprocess.run(['convert', 'ppm:-', path], input=ppm, check=True)


def still_shot(origin, area):
    """The window once it is drawn alike twice 0.05 s apart: the web view paints a change in passes,
    and a shot between two passes shows a half-drawn text."""
    shot = Shot(origin, area)
    for _ in range(100):
        time.sleep(0.05)
        again = Shot(origin, area)
        if numpy.array_equal(shot.px, again.px):
            return again
        shot = again
    raise RuntimeError('the window did not come to rest')


def clamp(region, shot):
    x, y, w, h = (int(round(v)) for v in region)
    x0, y0 = max(0, x), max(0, y)
    x1, y1 = min(shot.w, x + w), min(shot.h, y + h)
    return x0, y0, max(0, x1 - x0), max(0, y1 - y0)


def changes(a, b, region, limit):
    """Where the two shots differ in the region by more than limit (summed over the channels)."""
    pa, x0, y0 = a.part(region)
    pb, _, _ = b.part(region)
    return numpy.abs(pa - pb).sum(axis=2) > limit, x0, y0


def ink_box(shot, ground, region, masks=()):
    """The bounding box [x0, y0, x1, y1] of what differs between the two in the region, or None;
    what differs inside the masks (rectangles x, y, w, h) is left out."""
    mask, x0, y0 = changes(shot, ground, region, INK)
    for mx, my, mw, mh in masks:
        mask[max(0, int(my) - y0):max(0, int(my + mh) - y0), max(0, int(mx) - x0):max(0, int(mx + mw) - x0)] = False
    ys, xs = numpy.nonzero(mask)
    if not len(xs):
        return None
    return [x0 + int(xs.min()), y0 + int(ys.min()), x0 + int(xs.max()) + 1, y0 + int(ys.max()) + 1]


def changed_pixels(a, b, region):
    return int(changes(a, b, region, SAME)[0].sum())


def boxes_meet(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def window_origin(window):
    out = subprocess.run(['xwininfo', '-id', window], check=True, capture_output=True, text=True).stdout
    vals = {}
    for line in out.splitlines():
        line = line.strip()
        for key in ('Absolute upper-left X', 'Absolute upper-left Y'):
            if line.startswith(key + ':'):
                vals[key] = int(line.split(':')[1])
    return vals['Absolute upper-left X'], vals['Absolute upper-left Y']


def check_kind(probe, window, kind, artifacts, tag):
    info = probe("return inkProbe.prepare(%s)" % json.dumps(kind), 120)
    origin = window_origin(window)
    size = info['size']
    faults = []
    kept = 0
    seen = 0
    # A kind with parts and no clipping takes its batch as drawn from the scroll that brings it in.
    drawn_at_scroll = bool(info['parts']) and not info['clip']
    while True:
        batch = probe('return inkProbe.nextBatch(%s)' % json.dumps(drawn_at_scroll))
        if not batch:
            break
        ids = json.dumps([it['id'] for it in batch])
        # Only the part of the window that the batch's items are searched in is read.
        x0 = max(0, min(int(it['region'][0]) for it in batch))
        y0 = max(0, min(int(it['region'][1]) for it in batch))
        x1 = min(size[0], max(int(it['region'][0] + it['region'][2]) + 1 for it in batch))
        y1 = min(size[1], max(int(it['region'][1] + it['region'][3]) + 1 for it in batch))
        area = [x0, y0, x1 - x0, y1 - y0]
        # The batch as the page draws it once scrolled there, as a user sees it, against the same
        # with its boxes unclipped (what a box drew after a part of it was hidden and shown again is
        # no measure: WebKitGTK may draw a clipped run it repaints alone otherwise).
        if info['clip']:
            seen_first = still_shot(origin, area)
            probe("return inkProbe.show(%s, 'unclip')" % ids)
            unclipped = still_shot(origin, area)
        if info['parts']:
            if not drawn_at_scroll:
                probe('return inkProbe.show(%s, null)' % ids)
            drawn = still_shot(origin, area)
        without, before = {}, {}
        for part in info['parts']:
            if info['paired']:  # the page as drawn just before, for each part's shot
                if part == info['parts'][0]:  # the shot just taken
                    before[part] = drawn
                else:
                    probe('return inkProbe.show(%s, null)' % ids)
                    before[part] = still_shot(origin, area)
            probe('return inkProbe.show(%s, %s)' % (ids, json.dumps(part)))
            without[part] = still_shot(origin, area)
        for it in batch:
            seen += 1
            found = []
            region = it['region']
            if it['clipped']:
                # Inside its own row only: the rows around it are repainted in part when its box
                # changes, and WebKitGTK draws such a part of a run otherwise than the whole.
                n = changed_pixels(seen_first, unclipped, it['box'])
                if n > 2:
                    found.append('%d pixels drawn otherwise than with its box unclipped' % n)
            boxes = {part: ink_box(before.get(part, drawn), without[part], region, it['masks']) for part in info['parts']}
            boxes.update(it['lines'])
            bx, by, bw, bh = it['box']
            inset = it['inset']
            edge = [bx + inset, by + inset, bx + bw - inset, by + bh - inset]
            for part in it['within']:
                b = boxes.get(part)
                if b and (b[0] < edge[0] - 0.5 or b[1] < edge[1] - 0.5 or b[2] > edge[2] + 0.5 or b[3] > edge[3] + 0.5):
                    found.append('the %s\'s ink %s reaches past its box %s' % (part, b, [round(v) for v in edge]))
            for p, q in it['apart']:
                a, b = boxes.get(p), boxes.get(q)
                if a and b and boxes_meet(a, b):
                    found.append('the %s\'s ink %s meets the %s\'s %s' % (p, a, q, b))
            for cut in it.get('breaks', []):
                found.append('the transliteration breaks inside a word: %s' % cut)
            if found:
                faults.append('%s: %s' % (it['label'], '; '.join(found)))
                if kept < 12:  # the first few, each part as read: what fails is seen at once
                    kept += 1
                    name = os.path.join(artifacts, '%s-%s-fault-%d' % (tag, kind, it['id']))
                    shots = ([seen_first, unclipped] if it['clipped'] else []) + ([drawn] if info['parts'] else []) + \
                        [without[p] for p in info['parts']]
                    for i, shot in enumerate(shots):
                        shot.save('%s-%d.png' % (name, i), grow(region, 8))
                    subprocess.run(['convert'] + ['%s-%d.png' % (name, i) for i in range(len(shots))] +
                                   ['-append', name + '.png'], check=True)
                    for i in range(len(shots)):
                        os.remove('%s-%d.png' % (name, i))
    probe('return inkProbe.end()')
    if seen != info['count']:
        faults.append('only %d of %d items were looked at' % (seen, info['count']))
    return info['count'], faults


def grow(r, m):
    return [r[0] - m, r[1] - m, r[2] + 2 * m, r[3] + 2 * m]


def main():
    db, window, artifacts, tag = sys.argv[1:5]
    probe = Probe(db)
    with open(os.path.join(HERE, 'probe', 'ink.js'), encoding='utf-8') as f:
        probe(f.read() + '\nreturn typeof inkProbe;')
    failed = 0
    for kind in sys.argv[5:]:
        count, faults = check_kind(probe, window, kind, artifacts, tag)
        if faults:
            failed += 1
            print('FAIL - %s (%s): %d of %d drawn wrongly' % (kind, tag, len(faults), count))
            for fault in faults:
                print('#   ' + fault)
        else:
            print('ok - %s (%s): all %d drawn whole and in place' % (kind, tag, count))
        sys.stdout.flush()
    return failed


if __name__ == '__main__':
    sys.exit(main())
