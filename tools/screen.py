"""Writing screen files: code page 437 text, ANSI colour, CR LF lines.

Colours are PC text-attribute numbers (0 black, 1 blue, 2 green, 3 cyan,
4 red, 5 magenta, 6 brown, 7 grey; 8-15 the bright forms); ANSI numbers
its colours in another order, hence the table.
"""
import os

ESC = '\x1b'
PC_TO_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]

# The CP437 characters the screens use, by Unicode character.
CP437 = {
    '\u2591': 0xB0, '\u2592': 0xB1, '\u2593': 0xB2, '\u2502': 0xB3, '\u2524': 0xB4,
    '\u2557': 0xBB, '\u255D': 0xBC, '\u2510': 0xBF, '\u2514': 0xC0, '\u2534': 0xC1,
    '\u252C': 0xC2, '\u251C': 0xC3, '\u2500': 0xC4, '\u253C': 0xC5, '\u255A': 0xC8,
    '\u2554': 0xC9, '\u2569': 0xCA, '\u2566': 0xCB, '\u2560': 0xCC, '\u2550': 0xCD,
    '\u256C': 0xCE, '\u2551': 0xBA, '\u2563': 0xB9, '\u2518': 0xD9, '\u250C': 0xDA,
    '\u2588': 0xDB, '\u2584': 0xDC, '\u258C': 0xDD, '\u2590': 0xDE, '\u2580': 0xDF,
    '\u00B0': 0xF8, '\u2219': 0xF9, '\u00B7': 0xFA, '\u25A0': 0xFE, '\u2022': 0x07,
    '\u25BA': 0x10, '\u25C4': 0x11, '\u2261': 0xF0, '\u0398': 0xE9, '\u263C': 0x0F,
    '\u00A7': 0x15, '\u2192': 0x1A, '\u2190': 0x1B, '\u2191': 0x18, '\u2193': 0x19,
    '\u00E9': 0x82, '\u00FC': 0x81, '\u00F1': 0xA4, '\u00E1': 0xA0, '\u00ED': 0xA1,
    '\u00F3': 0xA2, '\u00FA': 0xA3, '\u00AB': 0xAE, '\u00BB': 0xAF, '\u2265': 0xF2,
    '\u2264': 0xF3,
}


def encode(text):
    """Unicode text to CP437 bytes; fails loudly on a character we did not plan for."""
    out = bytearray()
    for ch in text:
        if ord(ch) < 128:
            out.append(ord(ch))
        else:
            out.append(CP437[ch])
    return bytes(out)


def sgr(fg, bg, blink=False):
    """One complete Select Graphic Rendition: reset, then bold for bright colours."""
    parts = ['0']
    if fg >= 8:
        parts.append('1')
    if blink:
        parts.append('5')
    parts.append('3%d' % PC_TO_ANSI[fg & 7])
    parts.append('4%d' % PC_TO_ANSI[bg & 7])
    return ESC + '[' + ';'.join(parts) + 'm'


def goto(row, col):
    return '%s[%d;%dH' % (ESC, row, col)


class Painter:
    """Builds text with colour changes only where the colour changes."""

    def __init__(self):
        self.parts = []
        self.colour = None

    def put(self, text, fg, bg):
        if (fg, bg) != self.colour:
            self.parts.append(sgr(fg, bg))
            self.colour = (fg, bg)
        self.parts.append(text)

    def raw(self, text):
        self.parts.append(text)

    def forget(self):
        self.colour = None

    def text(self):
        return ''.join(self.parts)


def write_lines(path, lines):
    """Write the lines as CP437 with CR LF after each."""
    data = b''.join(encode(line) + b'\r\n' for line in lines)
    with open(path, 'wb') as fh:
        fh.write(data)
    return data


def data_path(*names):
    return os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'data', *names)


BOXES = {1: '\u250C\u2500\u2510\u2502\u2514\u2518', 2: '\u2554\u2550\u2557\u2551\u255A\u255D'}


class Canvas:
    """A screen of rows 1-22 by columns 1-79, drawn cell by cell and written
    out row by row, each row placed with a cursor position sequence."""

    def __init__(self, rows=22, cols=79, fg=7, bg=0):
        self.rows, self.cols = rows, cols
        self.cells = [[(' ', fg, bg) for _ in range(cols)] for _ in range(rows)]

    def put(self, row, col, text, fg, bg=0):
        for k, ch in enumerate(text):
            c = col + k
            if not (1 <= row <= self.rows and 1 <= c <= self.cols):
                raise ValueError('text leaves the screen at row %d column %d: %r' % (row, c, text))
            self.cells[row - 1][c - 1] = (ch, fg, bg)

    def fill(self, row, col, width, bg, fg=7):
        self.put(row, col, ' ' * width, fg, bg)

    def centre(self, row, text, fg, bg=0):
        self.put(row, 1 + (self.cols - len(text)) // 2, text, fg, bg)

    def box(self, top, left, bottom, right, fg, bg=0, style=1, title=None, title_fg=None):
        tl, h, tr, v, bl, br = BOXES[style]
        self.put(top, left, tl + h * (right - left - 1) + tr, fg, bg)
        for r in range(top + 1, bottom):
            self.put(r, left, v, fg, bg)
            self.put(r, right, v, fg, bg)
        self.put(bottom, left, bl + h * (right - left - 1) + br, fg, bg)
        if title:
            self.put(top, left + 2, ' ' + title + ' ', title_fg if title_fg is not None else fg, bg)

    def lines(self, first=''):
        out = []
        for r, row in enumerate(self.cells, start=1):
            # trailing blanks on black need not be sent
            last = len(row)
            while last > 0 and row[last - 1][0] == ' ' and row[last - 1][2] == 0:
                last -= 1
            p = Painter()
            p.raw((first if r == 1 else '') + goto(r, 1))
            for ch, fg, bg in row[:last]:
                p.put(ch, fg, bg)
            p.raw(ESC + '[0m')
            out.append(p.text())
        return out
