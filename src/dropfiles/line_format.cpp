#include "dropfiles/line_format.h"

#include "platform/numbers.h"

namespace galeview::dropfiles {

std::vector<std::string> SplitLines(std::string_view bytes, std::size_t maxLines) {
    const bool lf = bytes.find('\n') != std::string_view::npos;
    const char brk = lf ? '\n' : '\r';
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < bytes.size() && out.size() < maxLines) {
        if (bytes[i] == '\x1a') break;
        std::size_t j = bytes.find(brk, i);
        std::string_view line = bytes.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i);
        if (lf && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.emplace_back(line);
        if (j == std::string_view::npos) break;
        i = j + 1;
    }
    return out;
}

const std::string& KeptLine(const DropKept& kept, int n) {
    static const std::string kEmpty;
    if (n < 1 || static_cast<std::size_t>(n) > kept.lines.size()) return kEmpty;
    return kept.lines[static_cast<std::size_t>(n - 1)];
}

namespace {

void readOne(const LineSpec& spec, std::string_view value, Session& s) {
    switch (spec.in) {
        case In::kNone: break;
        case In::kText: StoreText(spec.field, s, std::string(value)); break;
        case In::kTrimmed: StoreText(spec.field, s, Trim(value)); break;
        case In::kUpper: StoreText(spec.field, s, Upper(Trim(value))); break;
        case In::kNumber: StoreNumber(spec.field, s, platform::ReadNumber(value)); break;
        case In::kYFlag: StoreNumber(spec.field, s, Trim(value) == "Y" ? -1 : 0); break;
        case In::kYFlag1: StoreNumber(spec.field, s, Trim(value) == "Y" ? 1 : 0); break;
        case In::kIfPresent:
            if (!Trim(value).empty()) StoreText(spec.field, s, std::string(value));
            break;
    }
    if (spec.then) spec.then(value, s);
}

std::string writeOne(const LineSpec& spec, const Session& s, const DropKept& kept) {
    if (spec.custom) return spec.custom(s, kept);
    switch (spec.out) {
        case Out::kText: return FieldText(spec.outField, s);
        case Out::kTrimLeft: return TrimLeft(FieldText(spec.outField, s));
        case Out::kTrim: return Trim(FieldText(spec.outField, s));
        case Out::kNumberBlank: return platform::IntText(FieldNumber(spec.outField, s));
        case Out::kYesNo: return FieldNumber(spec.outField, s) == -1 ? "Y" : "N";
        case Out::kYesNo1: return FieldNumber(spec.outField, s) == 1 ? "Y" : "N";
        case Out::kKept: return KeptLine(kept, spec.line);
        case Out::kKeptNumber: return KeptNumberText(KeptLine(kept, spec.line), false);
        case Out::kKeptNumber32: return KeptNumberText(KeptLine(kept, spec.line), true);
    }
    return {};
}

}  // namespace

void ReadLineFormat(const LineFormat& f, std::string_view bytes, Session& s, DropKept& kept, const DropInputs& in) {
    s.DropType = f.type;
    kept = DropKept{};
    kept.format = f.type;
    kept.lines = SplitLines(bytes, f.lineCount);
    if (f.begin) f.begin(s, in);
    for (const LineSpec& spec : f.lines) {
        const std::string& raw = KeptLine(kept, spec.line);
        readOne(spec, f.trimmed ? Trim(raw) : raw, s);
    }
    if (f.finish) f.finish(s, in);
}

std::string WriteLineFormat(const LineFormat& f, const Session& s, const DropKept& kept) {
    std::string out;
    for (const LineSpec& spec : f.lines) {
        if (spec.when && !spec.when(s, kept)) break;
        out += writeOne(spec, s, kept);
        out += "\r\n";
    }
    return out;
}

}  // namespace galeview::dropfiles
