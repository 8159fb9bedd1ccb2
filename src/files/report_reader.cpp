// Machine reports and statistics files read back by their fixed columns.
#include "varnholt/report_reader.hpp"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>

#include "varnholt/file_error.hpp"

namespace varnholt {

namespace {

constexpr int MACHINECHANNEL = 4, STATISTICSCHANNEL = 5;

// One CR is stripped from the end of each line. A file that cannot be opened throws with this
// channel.
std::vector<std::string> linesOf(const std::string& path, int channel) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FileError("cannot be read", channel, path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The field at columns [from, from + width) of a line.
class Fields {
public:
    // Only references to the line and the path are kept, so a Fields must not outlive them.
    Fields(const std::string& line, int number, const std::string& path, int channel)
        : line_(line), number_(number), path_(path), channel_(channel) {}

    // A field holding '*' reads as NaN. Otherwise strtod must consume something, leaving only
    // blanks, so an all-blank field fails.
    double real(std::size_t from, std::size_t width) const {
        const std::string text = field(from, width);
        if (text.find('*') != std::string::npos) return std::numeric_limits<double>::quiet_NaN();
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        if (end == text.c_str() || !blank(end)) fail();
        return v;
    }
    // The same rule as real(), except that a '*' gets no special case and fails the conversion.
    std::int64_t whole(std::size_t from, std::size_t width) const {
        const std::string text = field(from, width);
        char* end = nullptr;
        const long long v = std::strtoll(text.c_str(), &end, 10);
        if (end == text.c_str() || !blank(end)) fail();
        return v;
    }

private:
    std::string field(std::size_t from, std::size_t width) const {
        // Columns are 0-based here. A line too short for the whole field fails, rather than giving
        // a partial field.
        if (line_.size() < from + width) fail();
        return line_.substr(from, width);
    }
    static bool blank(const char* rest) {
        while (*rest == ' ') ++rest;
        return *rest == '\0';
    }
    [[noreturn]] void fail() const {
        throw FileError("line " + std::to_string(number_) + " is not a line of a varnholt report", channel_, path_);
    }
    const std::string& line_;
    int number_;
    const std::string& path_;
    int channel_;
};

}  // namespace

MachineReport readMachineReport(const std::string& path) {
    const std::vector<std::string> lines = linesOf(path, MACHINECHANNEL);
    if (lines.size() < 8 || (lines[0] != "Circles" && lines[0] != "Spheres"))
        throw FileError("not a machine report of varnholt", MACHINECHANNEL, path);
    MachineReport r;
    r.fit = lines[0] == "Circles" ? Fit::Circles : Fit::Spheres;
    const int width = r.fit == Fit::Circles ? 3 : 4;
    auto at = [&](int number) { return Fields(lines[number - 1], number, path, MACHINECHANNEL); };
    r.atomType = lines[2].substr(0, 4);
    r.resolution = static_cast<float>(at(4).real(0, 4));
    r.thickness = static_cast<float>(at(5).real(0, 4));
    for (int c = 0; c < width; ++c) r.thicknessCombination.push_back(std::int32_t(at(6).whole(4 * c, 4)));
    r.memory = static_cast<int>(at(7).whole(0, 3));
    for (std::size_t n = 9; n <= lines.size(); ++n) {
        // Rows that are all blank are skipped, not treated as failures.
        if (lines[n - 1].find_first_not_of(' ') == std::string::npos) continue;
        const Fields row = at(int(n));
        r.localRatio.push_back(static_cast<float>(row.real(5, 10)));
        r.fRatio.push_back(static_cast<float>(row.real(15, 10)));
        r.spread.push_back(std::int32_t(row.whole(25, 5)));
        // Row fields start at columns 5, 15 and 25, with widths 10, 10 and 5. Then come `memory`
        // ratios of 7 columns each, and then the residue in 8 columns. With memory 2, the ratios
        // start at 30 and 37 and the residue at 44.
        for (int k = 0; k < r.memory; ++k) r.memoryRatios.push_back(static_cast<float>(row.real(30 + 7 * k, 7)));
        r.residues.push_back(std::int32_t(row.whole(30 + 7 * std::size_t(r.memory), 8)));
    }
    return r;
}

Histogram readStatisticsFile(const std::string& path) {
    const std::vector<std::string> lines = linesOf(path, STATISTICSCHANNEL);
    // Each bin's count is in columns 10 to 19 of its own line. Lines past HISTOGRAMBINS are
    // ignored.
    if (lines.size() < HISTOGRAMBINS) throw FileError("not a statistics file of varnholt", STATISTICSCHANNEL, path);
    Histogram counts{};
    for (int b = 0; b < HISTOGRAMBINS; ++b) counts[b] = Fields(lines[b], b + 1, path, STATISTICSCHANNEL).whole(10, 10);
    return counts;
}

}  // namespace varnholt
