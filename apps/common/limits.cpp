// The notices of long sweeps and large chains, and the memory the process may claim.
#include "common/limits.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace common {

namespace {

// How long, in words: "40 seconds", "25 minutes", "3.2 hours", "12 days", "4e+09 years".
std::string duration(double seconds) {
    char buf[64];
    // Each range switches unit to keep the number short: 300 s gives "5 minutes", 10000 s "2.8
    // hours", 864000 s "10 days".
    if (seconds < 120)
        std::snprintf(buf, sizeof buf, "%.0f seconds", seconds);
    else if (seconds < 7200)
        std::snprintf(buf, sizeof buf, "%.0f minutes", seconds / 60);
    else if (seconds < 3 * 86400)
        std::snprintf(buf, sizeof buf, "%.1f hours", seconds / 3600);
    else if (seconds < 365 * 86400)
        std::snprintf(buf, sizeof buf, "%.0f days", seconds / 86400);
    else
        std::snprintf(buf, sizeof buf, "%.2g years", seconds / (365.25 * 86400));
    return buf;
}

std::string bytes(double b) {
    char buf[32];
    // From 1 GiB upward one decimal of GiB, below that whole MiB: 3221225472 gives "3.0 GiB",
    // 524288000 gives "500 MiB".
    if (b >= 1024.0 * 1024 * 1024)
        std::snprintf(buf, sizeof buf, "%.1f GiB", b / (1024.0 * 1024 * 1024));
    else
        std::snprintf(buf, sizeof buf, "%.0f MiB", b / (1024.0 * 1024));
    return buf;
}

// A number from a file of the kernel's, or nothing.
std::optional<double> firstNumberIn(const std::string& path, const std::string& after = "") {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // With `after` set, only a line starting with that prefix counts; without it the first
        // line is taken.
        if (!after.empty() && line.rfind(after, 0) != 0) continue;
        std::istringstream words(line.substr(after.size()));
        double v;
        if (words >> v) return v;
        // Only the first matching line is tried; when its text is no number the result is nothing,
        // later lines are not looked at.
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> longSweepNotice(const std::string& label, int atoms, varnholt::Fit fit,
                                           const varnholt::Options& options, int processes) {
    // Counts below 1 are taken as 1, so the division below never uses zero or a negative count.
    processes = std::max(processes, 1);
    const double seconds = varnholt::expectedSeconds(atoms, fit, options) / processes;
    // Sweeps expected to take under three minutes get no notice.
    if (seconds < 180) return std::nullopt;
    const bool circles = fit == varnholt::Fit::Circles;
    const double combinations = double(varnholt::combinationsOf(atoms, fit));
    // A thread count of 0 or less stands for all usable cores.
    const int threads = options.threads > 0 ? options.threads : varnholt::usableCores();
    char buf[256];
    char processesOf[48] = "";
    // For one process processesOf stays empty, so the line reads "on 8 threads".
    if (processes > 1) std::snprintf(processesOf, sizeof processesOf, "%d processes of ", processes);
    std::snprintf(buf, sizeof buf, "the %s analysis of %d atoms visits %.2g %s: about %s on %s%d thread%s",
                  circles ? "circle" : "sphere", atoms, combinations, circles ? "triples" : "quadruples",
                  duration(seconds).c_str(), processesOf, threads, threads == 1 ? "" : "s");
    return label + ": " + buf;
}

double availableMemory() {
    // MemAvailable is given in kB, hence the factor 1024; without it 1e15 bytes is assumed, large
    // enough that the other limits decide.
    double available = firstNumberIn("/proc/meminfo", "MemAvailable:").value_or(1e15 / 1024) * 1024;
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        // The first statm field is the size of the address space in pages, counted here as 4096
        // bytes each.
        const double used = firstNumberIn("/proc/self/statm").value_or(0) * 4096;  // pages of address space
        available = std::fmin(available, double(limit.rlim_cur) - used);
    }
    // A memory.max holding "max" parses to no number, so no control-group limit is applied.
    if (const std::optional<double> max = firstNumberIn("/sys/fs/cgroup/memory.max"))
        available = std::fmin(available, *max - firstNumberIn("/sys/fs/cgroup/memory.current").value_or(0));
    // The result can be negative when the process already uses more than a limit allows.
    return available;
}

std::optional<std::string> memoryShortage(int atoms, varnholt::Fit fit, const varnholt::Options& options) {
    const double needed = varnholt::expectedMemory(atoms, fit, options), available = availableMemory();
    // Needing exactly the available amount already counts as a shortage.
    if (needed < available) return std::nullopt;
    return "the " + std::string(varnholt::singularName(fit)) + " analysis of " +
           std::to_string(atoms) + " atoms needs about " + bytes(needed) + " of memory; " +
           bytes(std::fmax(available, 0)) + " can be had";
}

}  // namespace common
