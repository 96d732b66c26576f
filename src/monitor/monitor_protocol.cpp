#include "monitor/monitor_protocol.h"

#include <algorithm>
#include <charconv>

namespace galeview::monitor {

namespace {

constexpr std::size_t kMaxField = 80;

bool KnownType(std::uint8_t t) {
    switch (static_cast<Type>(t)) {
        case Type::kRow:
        case Type::kCursor:
        case Type::kSummary:
        case Type::kShell:
        case Type::kAttach:
        case Type::kQuery:
        case Type::kKey:
        case Type::kShellDone: return true;
    }
    return false;
}

std::uint8_t Byte(std::string_view s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

std::string Printable(std::string_view s) {
    std::string out(s.substr(0, kMaxField));
    for (char& c : out)
        if (c < 0x20 || c > 0x7e) c = '?';
    return out;
}

std::optional<int> Number(std::string_view s) {
    if (s.empty() || s.size() > 6) return std::nullopt;
    int v = 0;
    const char* b = s.data();
    const char* e = s.data() + s.size();
    if (*b == '-' && s.size() > 1) ++b;
    if (!std::all_of(b, e, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    auto [end, ec] = std::from_chars(s.data(), e, v);
    if (ec != std::errc{} || end != e) return std::nullopt;
    return v;
}

}  // namespace

std::string Encode(Type type, std::string_view payload) {
    const std::size_t n = std::min(payload.size(), kMaxPayload);
    std::string out;
    out.reserve(kHeaderSize + n);
    out += static_cast<char>(type);
    out += static_cast<char>((n >> 8) & 0xFF);
    out += static_cast<char>(n & 0xFF);
    out.append(payload.substr(0, n));
    return out;
}

std::vector<Message> Reader::feed(std::string_view bytes) {
    std::vector<Message> out;
    while (!failed_ && !bytes.empty()) {
        // Take only what the frame in hand still needs, so nothing past the
        // bound is ever held.
        std::size_t need = kHeaderSize;
        if (pending_.size() >= kHeaderSize) need += (Byte(pending_, 1) << 8) | Byte(pending_, 2);
        const std::size_t take = std::min(need - pending_.size(), bytes.size());
        pending_.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (pending_.size() == kHeaderSize) {
            const std::size_t len = (Byte(pending_, 1) << 8) | Byte(pending_, 2);
            if (!KnownType(Byte(pending_, 0)) || len > kMaxPayload) {
                failed_ = true;
                pending_.clear();
                break;
            }
        }
        if (pending_.size() < kHeaderSize) continue;
        const std::size_t len = (Byte(pending_, 1) << 8) | Byte(pending_, 2);
        if (pending_.size() == kHeaderSize + len) {
            out.push_back({static_cast<Type>(Byte(pending_, 0)), pending_.substr(kHeaderSize)});
            pending_.clear();
        }
    }
    return out;
}

std::string EncodeRow(const RowCells& r) {
    std::string p;
    p += static_cast<char>(r.row);
    p += static_cast<char>(r.col);
    for (const screen::Cell& c : r.cells) {
        p += static_cast<char>(c.ch);
        p += static_cast<char>(c.attr);
    }
    return p;
}

std::optional<RowCells> DecodeRow(std::string_view p) {
    if (p.size() < 4 || p.size() % 2 != 0) return std::nullopt;
    RowCells r;
    r.row = Byte(p, 0);
    r.col = Byte(p, 1);
    const int n = static_cast<int>((p.size() - 2) / 2);
    if (r.row < 1 || r.row > screen::kScreenRows || r.col < 1 || r.col + n - 1 > screen::kScreenCols) return std::nullopt;
    for (std::size_t i = 2; i < p.size(); i += 2) r.cells.push_back({Byte(p, i), Byte(p, i + 1)});
    return r;
}

std::string EncodeCursor(const CursorState& c) {
    return {static_cast<char>(c.row), static_cast<char>(c.col), static_cast<char>(c.visible ? 1 : 0)};
}

std::optional<CursorState> DecodeCursor(std::string_view p) {
    if (p.size() != 3) return std::nullopt;
    CursorState c{Byte(p, 0), Byte(p, 1), Byte(p, 2) == 1};
    if (c.row < 1 || c.row > screen::kScreenRows || c.col < 1 || c.col > screen::kScreenCols || Byte(p, 2) > 1) return std::nullopt;
    return c;
}

std::optional<std::string> DecodeKey(std::string_view p) {
    if (p.size() == 1) return std::string(p);
    if (p.size() == 2 && p[0] == '\0' && p[1] != '\0') return std::string(p);
    return std::nullopt;
}

std::string EncodeSummary(const NodeSummary& s) {
    return std::to_string(s.node) + "\n" + Printable(s.caller) + "\n" + std::to_string(s.minutesLeft) + "\n" +
           Printable(s.activity);
}

std::optional<NodeSummary> DecodeSummary(std::string_view p) {
    std::vector<std::string_view> f;
    while (f.size() < 4) {
        const auto nl = p.find('\n');
        f.push_back(p.substr(0, nl));
        if (nl == std::string_view::npos) {
            p = {};
            break;
        }
        p.remove_prefix(nl + 1);
    }
    if (f.size() != 4 || !p.empty()) return std::nullopt;
    const auto node = Number(f[0]);
    const auto minutes = Number(f[2]);
    if (!node || !minutes || f[1].size() > kMaxField || f[3].size() > kMaxField) return std::nullopt;
    return NodeSummary{*node, Printable(f[1]), *minutes, Printable(f[3])};
}

}  // namespace galeview::monitor
