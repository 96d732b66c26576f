// The messages between a running session and a sysop's monitor, over the
// session's Unix-domain socket.
//
// Every message is a frame: one type byte, a payload length of two bytes
// (big-endian), then the payload. Payloads are small and bounded, so both
// sides read with a fixed buffer and drop a peer that sends anything else.
//
//   session -> monitor                       monitor -> session
//   'R' row, col, (ch, attr) x n: cells      'A' attach: send the screen, take my keys
//   'C' row, col, visible: the cursor        'Q' query: send the summary, then close
//   'S' summary text (see NodeSummary)       'K' one key in PC form (1 byte, or 0 + scan)
//   'X' run the sysop's shell here           'x' result: the shell has ended
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/text_screen.h"

namespace galeview::monitor {

inline constexpr std::size_t kHeaderSize = 3;
inline constexpr std::size_t kMaxPayload = 512;

enum class Type : std::uint8_t {
    kRow = 'R',
    kCursor = 'C',
    kSummary = 'S',
    kShell = 'X',
    kAttach = 'A',
    kQuery = 'Q',
    kKey = 'K',
    kShellDone = 'x',
};

struct Message {
    Type type;
    std::string payload;
};

// Frames a message. The payload must fit kMaxPayload.
std::string Encode(Type type, std::string_view payload = {});

// Reads frames from a byte stream. Bytes are taken as they arrive (a frame
// may be split anywhere); at most one frame is held. An unknown type or a
// payload longer than kMaxPayload is a protocol error, after which the
// reader takes nothing more.
class Reader {
public:
    // Takes bytes and returns the frames they complete.
    std::vector<Message> feed(std::string_view bytes);
    bool failed() const { return failed_; }

private:
    std::string pending_;
    bool failed_ = false;
};

// A run of cells on one row.
struct RowCells {
    int row = 1;
    int col = 1;
    std::vector<screen::Cell> cells;
};
std::string EncodeRow(const RowCells& r);
// Rows 1-25, columns 1-80, at least one cell, none past column 80.
std::optional<RowCells> DecodeRow(std::string_view payload);

struct CursorState {
    int row = 1;
    int col = 1;
    bool visible = true;
};
std::string EncodeCursor(const CursorState& c);
std::optional<CursorState> DecodeCursor(std::string_view payload);

// A key: one character, or character 0 and a scan code.
std::optional<std::string> DecodeKey(std::string_view payload);

// What the list of running nodes shows for one node.
struct NodeSummary {
    int node = 0;
    std::string caller;
    int minutesLeft = 0;
    std::string activity;
};
// Four lines: node, caller, minutes left, activity. Text fields are
// printable ASCII (anything else becomes '?'), at most 80 characters each.
std::string EncodeSummary(const NodeSummary& s);
std::optional<NodeSummary> DecodeSummary(std::string_view payload);

}  // namespace galeview::monitor
