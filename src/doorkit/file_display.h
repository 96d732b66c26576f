// The kit's ready-made pauses and the display of screen files, on both
// channels.
//
// Screen files are looked up in the door's directory (the current directory)
// without regard to letter case. Text files end at a Ctrl-Z, as DOS text
// files do, so a trailing picture description never shows.
#pragma once

#include <cstddef>
#include <string_view>

#include "doorkit/door.h"

namespace galeview::doorkit {

// "Press (ENTER) to Continue" on row 23 (ANSI) or after the text, then waits
// for Enter; typed keys are swallowed unseen and no line break follows.
void PressEnter(Door& d);

// The page break of a long display: waits for one key, left in LastKey;
// "E" or "e" means stop.
void ContinueOrExit(Door& d);

// Shows a text or ANSI screen file. A file that moves the cursor itself
// (ESC [A, [B, [C, [D or [s/[S anywhere) goes as one block; any other file
// line by line with a page break after every 21 lines. clear = 1 clears the
// screen first (otherwise the display starts at row 1, column 1); after = 1
// pauses with PressEnter at the end. A missing file gives "File not found!".
void ShowFile(Door& d, std::string_view name, int after, int clear);

// Streams a file unchanged in 256-byte pieces. interrupt = 1: a local key, or
// the caller's Q, X or blank, stops it before the next piece; after = 1:
// PressEnter at the end. The file's own sequences place everything; the
// kit's cursor is left as it was.
void ShowFilePaged(Door& d, std::string_view name, int after, int interrupt);

// The piece size of ShowFilePaged.
inline constexpr std::size_t kPieceSize = 256;

// The most shown of a screen file: a full ANSI screen is a few kilobytes. A
// longer file, or one that is no regular file (a FIFO, a device), is shown
// as a missing one is.
inline constexpr std::size_t kScreenFileCap = 1u << 20;

}  // namespace galeview::doorkit
