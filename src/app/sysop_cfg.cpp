#include "app/sysop_cfg.h"

#include "base/numbers.h"

namespace galeview::app {

const std::array<std::string_view, 3> kSysopMapIntro = {
    "In this section if there is a Hurricane within range and if the SysOp has",
    "configured his map co-ordinates and the storm's co-ordinates it will be",
    "displayed on a map of the United States.",
};

const std::array<std::string_view, 2> kSysopMapMarksIntro = {
    "The SysOp Location is represented by an X",
    "Current Storm Location is represented by an H",
};

const std::array<SysopCfgLine, 4> kSysopCfgLines = {{
    {30, 100, "SysOp Longitude out of Range!"},
    {20, 40, "SysOp Latitude Out Of Range!"},
    {30, 100, "Storm Longitude Out Of Bounds"},
    {20, 40, "Storm Latitude Out Of Bounds"},
}};

namespace {

// The next line of text from pos (without its ending); empty past the end.
std::string_view NextLine(std::string_view text, std::size_t& pos) {
    if (pos >= text.size()) return {};
    const std::size_t start = pos;
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    pos = end;
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
    return text.substr(start, end - start);
}

}  // namespace

SysopCfgResult ParseSysopCfg(std::string_view text) {
    std::array<float, 4> values{};
    std::size_t pos = 0;
    for (std::size_t i = 0; i < kSysopCfgLines.size(); ++i) {
        const double v = base::ReadNumber(NextLine(text, pos));
        const SysopCfgLine& line = kSysopCfgLines[i];
        if (v < line.lowest || v > line.highest) return {std::nullopt, line.message, static_cast<int>(i) + 1};
        values[i] = base::ToReal32(v);
    }
    SysopCfg cfg{values[0], values[1], values[2], values[3], storms::MapCellOf(values[0], values[1]),
                 storms::MapCellOf(values[2], values[3])};
    return {cfg, {}, 0};
}

std::vector<storms::MapMark> SysopMapMarks(const SysopCfg& cfg) {
    std::vector<storms::MapMark> marks = {
        {0, 0, "", 11, 0, true, true},
        {cfg.SysopCell.row, cfg.SysopCell.col, std::string(storms::kCityMark), 11, 0, true, true},
        {cfg.StormCell.row, cfg.StormCell.col, std::string(kStormMark), 12, 0, true, true},
    };
    storms::PlaceMarks(marks);
    return marks;
}

}  // namespace galeview::app
