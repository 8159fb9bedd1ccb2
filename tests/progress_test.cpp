// The progress line: on a terminal it appears once an analysis runs for a
// second; with stderr in a file it never does.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "program_run.hpp"

namespace {

// A chain whose plain sphere analysis takes minutes.
void writeLongChain(const WorkDir& w) {
    std::string file =
        "Atom cartesian coordinates from PDB\n\n\nAtom type  : CA \nResolution [A] : 0.00\n\n\n\n";
    double x = 0, y = 0, z = 0;
    for (int k = 1; k <= 400; ++k) {
        x += 3.8 * std::cos(0.9 * k), y += 3.8 * std::sin(0.9 * k) * std::cos(0.3 * k), z += 1.5;
        char line[80];
        std::snprintf(line, sizeof line, "%5d%10.3f%10.3f%10.3f%9d%6d%c\n", k, x, y, z, k, k, 'G');
        file += line;
    }
    w.write("long.dat", file);
}

void stop(pid_t child) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

}  // namespace

TEST(Progress, AppearsOnATerminalAfterASecond) {
    WorkDir w;
    writeLongChain(w);
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (chdir(w.path().c_str()) != 0) _exit(127);
        setenv("VARNHOLT_ENGINE", "plain", 1);
        execl(VARNHOLT_BINARY, VARNHOLT_BINARY, "run", "--threads", "1", "long.dat", nullptr);
        _exit(127);
    }
    std::string seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (seen.find(" %") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(terminal, &ready);
        timeval wait{0, 200000};
        if (select(terminal + 1, &ready, nullptr, nullptr, &wait) > 0) {
            char buf[256];
            const ssize_t got = read(terminal, buf, sizeof buf);
            if (got <= 0) break;
            seen.append(buf, static_cast<std::size_t>(got));
        }
    }
    stop(child);
    close(terminal);
    EXPECT_NE(seen.find("\rlong.dat, "), std::string::npos) << seen;
    EXPECT_NE(seen.find(" left"), std::string::npos) << seen;
}

TEST(Progress, AbsentWhenStderrIsAFile) {
    WorkDir w;
    writeLongChain(w);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (chdir(w.path().c_str()) != 0) _exit(127);
        std::freopen("err.txt", "w", stderr);
        setenv("VARNHOLT_ENGINE", "plain", 1);
        execl(VARNHOLT_BINARY, VARNHOLT_BINARY, "run", "--threads", "1", "long.dat", nullptr);
        _exit(127);
    }
    // The sphere analysis has begun once its notice is out; a progress line
    // would follow within a second or so.
    for (int tries = 0; tries < 600 && w.read("err.txt").find("spheres") == std::string::npos; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    stop(child);
    const std::string err = w.read("err.txt");
    EXPECT_EQ(err.find('\r'), std::string::npos) << err;
    EXPECT_EQ(err.find(" %"), std::string::npos) << err;
    // What the long sweep will take is said anyway, once, before it.
    EXPECT_NE(err.find("varnholt: long.dat, spheres: the sphere analysis of 400 atoms visits 1.1e+09 quadruples: about "),
              std::string::npos)
        << err;
}
