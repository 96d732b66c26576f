#include "dropfiles/line_format.h"

#include "base/numbers.h"

namespace galeview::dropfiles {

SplitFile SplitLinesKept(std::string_view bytes, std::size_t maxLines) {
    const bool lf = bytes.find('\n') != std::string_view::npos;
    const char brk = lf ? '\n' : '\r';
    SplitFile out;
    std::size_t i = 0;
    while (i < bytes.size() && out.lines.size() < maxLines) {
        if (bytes[i] == '\x1a') break;
        std::size_t j = bytes.find(brk, i);
        std::string_view line = bytes.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i);
        std::string_view lineBreak;
        if (lf && !line.empty() && line.back() == '\r' && (j != std::string_view::npos || i + line.size() == bytes.size())) {
            // CR LF, or at the very end of the file the CR of one cut short.
            line.remove_suffix(1);
            lineBreak = bytes.substr(i + line.size(), j == std::string_view::npos ? 1 : 2);
        } else if (j != std::string_view::npos) {
            lineBreak = bytes.substr(j, 1);
        }
        out.lines.emplace_back(line);
        out.breaks.emplace_back(lineBreak);
        if (j == std::string_view::npos) {
            i = bytes.size();
            break;
        }
        i = j + 1;
    }
    out.rest = std::string(bytes.substr(i));
    return out;
}

std::vector<std::string> SplitLines(std::string_view bytes, std::size_t maxLines) {
    return SplitLinesKept(bytes, maxLines).lines;
}

const std::string& KeptLine(const DropKept& kept, int n) {
    static const std::string kEmpty;
    if (n < 1 || static_cast<std::size_t>(n) > kept.lines.size()) return kEmpty;
    return kept.lines[static_cast<std::size_t>(n - 1)];
}

namespace {

void readOne(const LineSpec& row, std::string_view value, Session& s) {
    switch (row.in) {
        case In::kNone: break;
        case In::kText: StoreText(row.field, s, std::string(value)); break;
        case In::kTrimmed: StoreText(row.field, s, Trim(value)); break;
        case In::kUpper: StoreText(row.field, s, Upper(Trim(value))); break;
        case In::kNumber: StoreNumber(row.field, s, base::ReadNumber(value)); break;
        case In::kYFlag: StoreNumber(row.field, s, Trim(value) == "Y" ? -1 : 0); break;
        case In::kYFlag1: StoreNumber(row.field, s, Trim(value) == "Y" ? 1 : 0); break;
        case In::kIfPresent:
            if (!Trim(value).empty()) StoreText(row.field, s, std::string(value));
            break;
    }
    if (row.then) row.then(value, s);
}

std::string writeOne(const LineSpec& row, const Session& s, const DropKept& kept) {
    if (row.custom) return row.custom(s, kept);
    switch (row.out) {
        case Out::kText: return FieldText(row.outField, s);
        case Out::kTrimLeft: return TrimLeft(FieldText(row.outField, s));
        case Out::kTrim: return Trim(FieldText(row.outField, s));
        case Out::kNumberBlank: return base::IntText(FieldNumber(row.outField, s));
        case Out::kYesNo: return FieldNumber(row.outField, s) == -1 ? "Y" : "N";
        case Out::kYesNo1: return FieldNumber(row.outField, s) == 1 ? "Y" : "N";
        case Out::kKept: return KeptLine(kept, row.line);
        case Out::kKeptNumber: return KeptNumberText(KeptLine(kept, row.line), false);
        case Out::kKeptNumber32: return KeptNumberText(KeptLine(kept, row.line), true);
    }
    return {};
}

}  // namespace

void ReadLineFormat(const LineFormat& f, std::string_view bytes, Session& s, DropKept& kept, const DropInputs& in) {
    s.DropType = f.type;
    kept = DropKept{};
    kept.format = f.type;
    SplitFile split = SplitLinesKept(bytes, f.lineCount);
    kept.lines = std::move(split.lines);
    kept.breaks = std::move(split.breaks);
    kept.rest = std::move(split.rest);
    if (f.begin) f.begin(s, in);
    for (const LineSpec& row : f.lines) {
        const std::string& raw = KeptLine(kept, row.line);
        readOne(row, f.trimmed ? Trim(raw) : raw, s);
    }
    if (f.finish) f.finish(s, in);
    KeepRecordAsRead(s, kept);
}

std::string WriteLineFormat(const LineFormat& f, const Session& s, const DropKept& kept) {
    const Session* asRead = kept.asRead && kept.format == f.type ? &*kept.asRead : nullptr;
    if (!asRead) {
        std::string out;
        for (const LineSpec& row : f.lines) {
            if (row.when && !row.when(s, kept)) break;
            out += writeOne(row, s, kept);
            out += "\r\n";
        }
        return out;
    }

    std::string firstBreak = "\r\n";
    for (const std::string& b : kept.breaks) {
        if (!b.empty()) {
            firstBreak = b;
            break;
        }
    }
    // The file keeps its shape: the lines it had, each with its own break,
    // none added (a short file stays short, its padding stays) and none
    // dropped, then the bytes past the table. A row whose text is what it
    // would have been for the record as read gives back the line as read.
    std::vector<std::string> texts = kept.lines;
    for (const LineSpec& row : f.lines) {
        const auto at = static_cast<std::size_t>(row.line - 1);
        if (row.line < 1 || at >= texts.size()) continue;
        const std::string text = writeOne(row, s, kept);
        if (text != writeOne(row, *asRead, kept)) texts[at] = text;
    }
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::string lineBreak = kept.breaks[i];
        // A last line without a break must still read back as itself: an
        // empty one would be no line, one ending in CR a break cut short.
        const bool lfFile = firstBreak.back() == '\n';
        if (i + 1 == texts.size() && lineBreak.empty() && texts[i] != kept.lines[i] &&
            (texts[i].empty() || (lfFile && texts[i].back() == '\r')))
            lineBreak = firstBreak;
        out += texts[i] + lineBreak;
    }
    return out + kept.rest;
}

}  // namespace galeview::dropfiles
