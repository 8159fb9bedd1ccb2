// One progress line on stderr, rewritten in place: the chain, the share done
// and the time left. Only when stderr is a terminal and progress is wanted;
// it appears once an analysis has run for a second.
#pragma once
#include <chrono>
#include <functional>
#include <string>

namespace cli {

class ProgressLine {
public:
    explicit ProgressLine(bool wanted);
    // The callback for one analysis, labelled (for example "1k6p.cif chain B, spheres").
    std::function<bool(double)> callback(const std::string& label);
    // Removes the line, before any other output on stderr and at the end of an analysis.
    void clear();

private:
    bool enabled_;
    bool shown_ = false;
};

}  // namespace cli
