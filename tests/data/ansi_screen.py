"""A small ANSI screen for the data tests: enough of the sequences the
screen files use (cursor position and moves, save/restore, erase, colour)
to say what each cell of an 80 x 25 screen shows, and to notice writes that
would make the caller's screen scroll."""
import os

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
DATA = os.path.join(ROOT, 'data')
ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]


def data_file(name):
    return os.path.join(DATA, name)


def read(name):
    with open(data_file(name), 'rb') as fh:
        return fh.read()


class Screen:
    ROWS, COLS = 25, 80

    def __init__(self):
        self.cells = {}
        self.row, self.col = 1, 1
        self.fg, self.bg, self.bold = 7, 0, False
        self.saved = (1, 1)
        self.scrolled = False
        self.max_row = 0
        self.last_cell_written = False    # row 23, column 80

    def feed(self, data):
        i = 0
        while i < len(data):
            b = data[i]
            if b == 0x1B and i + 1 < len(data) and data[i + 1] == ord('['):
                j = i + 2
                while j < len(data) and not (0x40 <= data[j] <= 0x7E):
                    j += 1
                self.csi(data[i + 2:j].decode('ascii'), chr(data[j]))
                i = j + 1
                continue
            if b == 13:
                self.col = 1
            elif b == 10:
                self.newline()
            elif b == 0:
                pass
            else:
                self.put(b)
            i += 1
        return self

    def newline(self):
        if self.row >= 23:
            self.scrolled = True
        self.row = min(self.row + 1, self.ROWS)

    def put(self, byte):
        if self.col > self.COLS:
            self.col = 1
            self.newline()
        if self.row == 23 and self.col == 80:
            self.last_cell_written = True
        fg = self.fg + (8 if self.bold else 0)
        self.cells[(self.row, self.col)] = (byte, fg, self.bg)
        self.max_row = max(self.max_row, self.row)
        self.col += 1

    def csi(self, params, final):
        nums = [int(p) if p else 0 for p in params.split(';')] if params else []

        def arg(k, default):
            return nums[k] if len(nums) > k and nums[k] else default
        if final in 'Hf':
            self.row, self.col = arg(0, 1), arg(1, 1)
        elif final == 'A':
            self.row = max(1, self.row - arg(0, 1))
        elif final == 'B':
            self.row = min(self.ROWS, self.row + arg(0, 1))
        elif final == 'C':
            self.col = min(self.COLS, self.col + arg(0, 1))
        elif final == 'D':
            self.col = max(1, self.col - arg(0, 1))
        elif final == 's':
            self.saved = (self.row, self.col)
        elif final == 'u':
            self.row, self.col = self.saved
        elif final == 'J':
            self.cells.clear()
            self.row, self.col = 1, 1
        elif final == 'K':
            for c in range(self.col, self.COLS + 1):
                self.cells.pop((self.row, c), None)
        elif final == 'm':
            for n in nums or [0]:
                if n == 0:
                    self.fg, self.bg, self.bold = 7, 0, False
                elif n == 1:
                    self.bold = True
                elif 30 <= n <= 37:
                    self.fg = ANSI_TO_PC[n - 30]
                elif 40 <= n <= 47:
                    self.bg = ANSI_TO_PC[n - 40]
        else:
            raise AssertionError('unexpected sequence ESC[%s%s' % (params, final))

    def cell(self, row, col):
        return self.cells.get((row, col), (32, 7, 0))

    def text(self, row, first=1, last=80):
        return bytes(self.cell(row, c)[0] for c in range(first, last + 1)).decode('cp437')


def lines_of(data):
    """The file's lines without their CR LF ends (the last may lack one)."""
    parts = data.split(b'\r\n')
    if parts and parts[-1] == b'':
        parts.pop()
    return parts


def moves_cursor(data):
    """The door's test for showing a file as one block: a line holding ESC
    followed by [A, [B, [C, [D or [S, in any letter case."""
    upper = data.upper()
    return any(b'\x1b' + s in upper for s in (b'[A', b'[B', b'[C', b'[D', b'[S'))


def block_screen(name):
    """The screen as the door draws a block-mode file: lines joined with nothing between."""
    return Screen().feed(b''.join(lines_of(read(name))))


def stream_screen(name):
    return Screen().feed(read(name))
