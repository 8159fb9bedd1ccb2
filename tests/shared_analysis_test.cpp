// An analysis shared among processes gives the result of one process, bit
// for bit: here the processes are threads that talk through memory.
#include <gtest/gtest.h>

#include <barrier>
#include <cstring>
#include <thread>

#include "adversarial_chains.hpp"
#include "varnholt/shared_analysis.hpp"

namespace {

// The processes of a job as threads: gather and broadcast through shared slots.
class Job {
public:
    // One slot per member and a barrier sized to the member count. Every member must make the same
    // collective calls in the same order, or the barrier waits forever.
    explicit Job(int size) : slots_(size), sync_(size) {}

    class Member : public varnholt::Collective {
    public:
        Member(Job& job, int rank) : job_(job), rank_(rank) {}
        int rank() const override { return rank_; }
        int size() const override { return int(job_.slots_.size()); }
        // The first barrier ensures all slots are written before rank 0 copies them. The second
        // keeps a fast member from overwriting its slot in the next gather before that copy. Only
        // rank 0 gets the list; the others get an empty one.
        std::vector<std::string> gather(const std::string& mine) override {
            job_.slots_[rank_] = mine;
            job_.sync_.arrive_and_wait();
            std::vector<std::string> all;
            if (rank_ == 0) all = job_.slots_;
            job_.sync_.arrive_and_wait();
            return all;
        }
        // The root's argument is the value; others pass one that is ignored. The second barrier
        // keeps the root from replacing shared_ in a later broadcast before every member has read
        // it.
        std::string broadcast(const std::string& fromRoot) override {
            if (rank_ == 0) job_.shared_ = fromRoot;
            job_.sync_.arrive_and_wait();
            std::string value = job_.shared_;
            job_.sync_.arrive_and_wait();
            return value;
        }

    private:
        Job& job_;
        int rank_;
    };

private:
    std::vector<std::string> slots_;
    std::string shared_;
    std::barrier<> sync_;
};

// Byte comparison demands identical bits, so 0.0 and -0.0 differ, while a NaN equals a NaN with
// the same bits.
bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Runs one analyse, then analyseShared on `processes` threads, each joined through its own Member.
// Only rank 0 must return a result, and it must match in every field, floats bit for bit.
void expectShared(const varnholt::Chain& chain, varnholt::Fit fit, int processes, const std::string& what) {
    varnholt::Options options;
    // Two threads per process, in both runs, so only the sharing differs.
    options.threads = 2;
    options.checkCoordinates = false;  // any coordinates, as the dialogue takes them
    const varnholt::Result alone = varnholt::analyse(chain, fit, options);
    Job job(processes);
    std::vector<std::optional<varnholt::Result>> results(processes);
    std::vector<std::thread> members;
    for (int r = 0; r < processes; ++r)
        members.emplace_back([&, r] {
            Job::Member me(job, r);
            results[r] = varnholt::analyseShared(chain, fit, options, me);
        });
    for (std::thread& t : members) t.join();
    ASSERT_TRUE(results[0].has_value()) << what;
    // Every rank other than 0 must return no result.
    for (int r = 1; r < processes; ++r) EXPECT_FALSE(results[r].has_value()) << what;
    const varnholt::Result& shared = *results[0];
    EXPECT_TRUE(sameBits(alone.memoryRadii, shared.memoryRadii)) << what;
    EXPECT_EQ(alone.memoryCombinations, shared.memoryCombinations) << what;
    EXPECT_TRUE(sameBits(alone.globalRadius, shared.globalRadius)) << what;
    EXPECT_TRUE(sameBits(alone.localRadius, shared.localRadius)) << what;
    EXPECT_TRUE(sameBits(alone.fRatio, shared.fRatio)) << what;
    EXPECT_EQ(alone.globalCombination, shared.globalCombination) << what;
    EXPECT_EQ(alone.histogram, shared.histogram) << what;
    ASSERT_EQ(alone.problemTriples.size(), shared.problemTriples.size()) << what;
    for (std::size_t t = 0; t < alone.problemTriples.size(); ++t) {
        const varnholt::ProblemTriple &a = alone.problemTriples[t], &b = shared.problemTriples[t];
        // Problem triples must come in the same order, with crossSquared equal in bits.
        EXPECT_TRUE(a.i == b.i && a.j == b.j && a.k == b.k && sameBits({a.crossSquared}, {b.crossSquared}))
            << what << ", problem triple " << t;
    }
    EXPECT_EQ(alone.counts.problemTriples, shared.counts.problemTriples) << what;
    EXPECT_EQ(alone.counts.degenerate, shared.counts.degenerate) << what;
    EXPECT_EQ(alone.counts.skipped, shared.counts.skipped) << what;
}

}  // namespace

// Every adversarial chain, both fits, and job sizes of 1, 2, 3 and 5.
TEST(SharedAnalysis, EqualsOneProcessForAnyNumberOfProcesses) {
    for (const auto& [name, chain] : adversarial::chains())
        for (varnholt::Fit fit : {varnholt::Fit::Circles, varnholt::Fit::Spheres})
            for (int processes : {1, 2, 3, 5})
                expectShared(chain, fit, processes,
                             name + ", " + std::string(varnholt::name(fit)) + ", " +
                                 std::to_string(processes) + " processes");
}
