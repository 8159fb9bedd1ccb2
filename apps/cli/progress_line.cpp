// The progress line's text and its rewriting.
#include "cli/progress_line.hpp"

#include <unistd.h>

#include <cmath>
#include <cstdio>

namespace cli {

namespace {

// Rounds to whole seconds, then gives hours and minutes from an hour on (3725 s gives "1h02m") and
// minutes and seconds below that (75 s gives "1:15").
std::string duration(double seconds) {
    const long s = std::lround(seconds);
    char buf[32];
    if (s >= 3600)
        std::snprintf(buf, sizeof buf, "%ldh%02ldm", s / 3600, s / 60 % 60);
    else
        std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
    return buf;
}

}  // namespace

// Drawing is on only when progress is wanted and stderr is a terminal, so a redirected stderr gets
// no escape sequences.
ProgressLine::ProgressLine(bool wanted) : enabled_(wanted && ::isatty(STDERR_FILENO) == 1) {}

std::function<bool(double)> ProgressLine::callback(const std::string& label) {
    // Returns an empty function when drawing is off.
    if (!enabled_) return {};
    const auto start = std::chrono::steady_clock::now();
    return [this, label, start](double fraction) {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (elapsed < 1.0) return true;
        // The time left assumes the rest goes at the same pace: 30 s at a fraction of 0.25 gives
        // 90 s left. At fraction 0 it is left out.
        std::string left = fraction > 0.0 ? duration(elapsed * (1.0 - fraction) / fraction) + " left" : "";
        // "\r" goes back to the line's start and "\033[K" erases what is left of a longer earlier
        // text.
        std::fprintf(stderr, "\r%s  %3.0f %%  %s\033[K", label.c_str(), 100.0 * fraction, left.c_str());
        std::fflush(stderr);
        shown_ = true;
        return true;
    };
}

void ProgressLine::clear() {
    // Does nothing unless the callback has drawn since the last clear.
    if (!shown_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    shown_ = false;
}

}  // namespace cli
