// The circle analysis: the radius of a triple, the records, the per-atom results, the histogram.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

#include "adversarial_chains.hpp"
#include "analysis/atom_results.hpp"
#include "analysis/circle_radius.hpp"
#include "analysis/circle_records.hpp"
#include "analysis/histogram_bin.hpp"
#include "chains.hpp"
#include "dialogue/console.hpp"
#include "dialogue/console_lines.hpp"
#include "varnholt/analysis.hpp"

using namespace varnholt::analysis;
using varnholt::Fit;
using varnholt::NORADIUS;
using V = Vector3;

// For legs 3 and 4 the hypotenuse 5 is the circumscribed diameter, so R is exactly 2.5; an
// equilateral side of 3.8 gives R = 3.8/√3 ≈ 2.194, checked only to 2e-6 because the height is
// rounded to float.
TEST(CircleRadius, WorkedTriangles) {
    EXPECT_EQ(circleRadius(V{0, 0, 0}, V{3, 0, 0}, V{0, 4, 0}).R, 2.5f);
    // The height of the equilateral triangle with side 3.8, computed in double and then rounded
    // once to float.
    const float h = static_cast<float>(3.8 * std::sqrt(3.0) / 2.0);
    CircleRadius eq = circleRadius(V{0, 0, 0}, V{3.8f, 0, 0}, V{1.9f, h, 0});
    EXPECT_EQ(eq.kind, TripleKind::Regular);
    EXPECT_NEAR(eq.R, 3.8 / std::sqrt(3.0), 2e-6);
}

// Every case must come back with R 0: exact lines and repeated points are Collinear, while
// near-lines such as a rise of 0.0001 over 2 are Problem.
TEST(CircleRadius, DegenerateTriples) {
    struct Case {
        V a, b, c;
        TripleKind kind;
    } cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, TripleKind::Collinear},
        {{0, 0, 0}, {0, 0, 0}, {2, 1, 0}, TripleKind::Collinear},
        {{0, 0, 0}, {1, 0, 0}, {2, 0.0001f, 0}, TripleKind::Problem},
        {{0, 0, 0}, {100, 0, 0}, {200, 0.001f, 0}, TripleKind::Problem},  // survives 3-decimal input
    };
    for (const Case& c : cases) {
        CircleRadius r = circleRadius(c.a, c.b, c.c);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.R, 0.0f);
        // Only Problem triples must report a positive squared cross product; for Collinear ones it
        // is left unchecked.
        if (c.kind == TripleKind::Problem) {
            EXPECT_GT(r.crossSquared, 0.0f);
        }
    }
}

// The problem triple comes back once, in sweep order, and the dialogue names
// it in the layout of its console.
TEST(CircleAnalysis, ProblemTriplesAndTheirConsoleLines) {
    // The first three atoms rise 0.001 over 200, so triple (1, 2, 3) is a problem triple; the
    // fourth atom lies far off that line.
    varnholt::Chain chain = chainOf({{0, 0, 0}, {100, 0, 0}, {200, 0.001f, 0}, {300, 40, 0}});
    // Both engines must find the same single problem triple and print the same lines for it.
    for (varnholt::Engine engine : {varnholt::Engine::Plain, varnholt::Engine::Fast}) {
        varnholt::Options options;
        options.engine = engine;
        varnholt::Result r = varnholt::analyse(chain, Fit::Circles, options);
        ASSERT_EQ(r.problemTriples.size(), 1u);
        // A problem triple is also counted among the degenerate triples.
        EXPECT_EQ(r.counts.degenerate, 1);
        std::string console;
        // Console output goes into the string only while the dialogue writes; the redirect back to
        // null restores normal printing for later tests.
        dialogue::Console::get().redirect(&console, nullptr);
        dialogue::problemTriples(chain, r);
        dialogue::Console::get().redirect(nullptr, nullptr);
        EXPECT_EQ(console,
                  "   Problem with alpha carbons :          1,          2,          3\r\n"
                  "   Colinearity check dot product equals:      0.010\r\n \r\n");
    }
}

// A chain can have tens of millions of problem triples: a result keeps the
// first few in sweep order and counts them all, for every engine and number
// of threads, and the dialogue says every one all the same, in order.
TEST(CircleAnalysis, ProblemTriplesBeyondWhatAResultKeeps) {
    // Picks the adversarial chain by name; if none matched, the chain would stay empty and the
    // size assertion below fails.
    varnholt::Chain chain;
    for (const auto& [name, c] : adversarial::chains())
        if (name == "problem triples") chain = c;
    varnholt::Options plain;
    plain.engine = varnholt::Engine::Plain;
    // With default options the plain engine is the reference: its kept list holds more than six
    // triples and equals its full count, so here it keeps them all.
    const varnholt::Result all = varnholt::analyse(chain, Fit::Circles, plain);
    ASSERT_GT(all.problemTriples.size(), 6u);
    EXPECT_EQ(all.counts.problemTriples, std::int64_t(all.problemTriples.size()));
    // Captures exactly what dialogue::problemTriples prints for a result on this chain.
    auto consoleOf = [&](const varnholt::Result& r) {
        std::string console;
        dialogue::Console::get().redirect(&console, nullptr);
        dialogue::problemTriples(chain, r);
        dialogue::Console::get().redirect(nullptr, nullptr);
        return console;
    };
    const std::string every = consoleOf(all);
    // Two engines, two thread counts and two limits give eight runs, each compared with the
    // reference.
    for (varnholt::Engine engine : {varnholt::Engine::Plain, varnholt::Engine::Fast})
        for (int threads : {1, 3})
            for (std::size_t kept : {std::size_t(0), std::size_t(5)}) {
                varnholt::Options options;
                options.engine = engine, options.threads = threads, options.problemTriplesKept = kept;
                const varnholt::Result r = varnholt::analyse(chain, Fit::Circles, options);
                // The kept list is exactly as long as the limit, 0 included, which holds because
                // the reference has more than six.
                ASSERT_EQ(r.problemTriples.size(), kept) << threads;
                // The kept triples must be the first ones of the reference in sweep order, with
                // the same atoms and the same squared cross product, whatever the thread count.
                EXPECT_TRUE(std::equal(r.problemTriples.begin(), r.problemTriples.end(), all.problemTriples.begin(),
                                       [](const auto& p, const auto& q) {
                                           return p.i == q.i && p.j == q.j && p.k == q.k &&
                                                  p.crossSquared == q.crossSquared;
                                       }))
                    << threads;
                EXPECT_EQ(r.counts.problemTriples, all.counts.problemTriples) << threads;
                // The printed list must equal the reference even when the result keeps no triples,
                // so the dialogue prints every problem triple, not just the kept ones.
                EXPECT_EQ(consoleOf(r), every) << threads;
            }
}

// With three slots, 4.0 fills the empty 0.0 slot and lands between 3.9 and 4.2; then 3.9 goes
// after the existing 3.9 and pushes 4.2 out; 5.0 exceeds every radius of a full list and changes
// nothing.
TEST(MemoryList, InsertionKeepsOrderAndDropsTheLargest) {
    float radii[3] = {3.9f, 4.2f, 0.0f};
    // Each slot's combination is three ints in a row; the zero row matches the empty third slot.
    std::int32_t combos[9] = {1, 2, 3, 1, 2, 4, 0, 0, 0};
    const std::int32_t a[3] = {1, 3, 4}, b[3] = {1, 3, 5}, c[3] = {1, 4, 5};
    // Inserting radius 4.0 with combination a (1, 3, 4).
    memoryInsert<3>(radii, combos, 3, 4.0f, a);
    EXPECT_EQ((std::vector<float>(radii, radii + 3)), (std::vector<float>{3.9f, 4.0f, 4.2f}));
    memoryInsert<3>(radii, combos, 3, 3.9f, b);
    EXPECT_EQ((std::vector<float>(radii, radii + 3)), (std::vector<float>{3.9f, 3.9f, 4.0f}));
    // Slot two holds b, the later of the tied 3.9 radii, and slot three holds a, moved down one
    // row along with its radius.
    EXPECT_EQ((std::vector<std::int32_t>(combos, combos + 9)), (std::vector<std::int32_t>{1, 2, 3, 1, 3, 5, 1, 3, 4}));
    memoryInsert<3>(radii, combos, 3, 5.0f, c);
    EXPECT_EQ((std::vector<float>(radii, radii + 3)), (std::vector<float>{3.9f, 3.9f, 4.0f}));
}

// Ten atoms; atom 5 is index 4 in the per-atom arrays and row 4 of the memory list.
TEST(CircleRecords, DegenerateTripleEmptiesTheClassMinimumOnly) {
    CircleRecords rec(10);
    rec.offer(1, 3, 5, 4.2f, false);
    // A degenerate triple through atom 5 empties that atom's class minimum to 0.
    rec.offer(5, 7, 9, 0.0f, true);
    EXPECT_EQ(rec.separatedMin[4], 0.0f);
    // An emptied minimum is filled again by the next non-degenerate triple of that class, here
    // 6.0.
    rec.offer(5, 7, 10, 6.0f, false);
    EXPECT_EQ(rec.separatedMin[4], 6.0f);
    // Row 4 starts at 4 * memory, and the degenerate triple left it untouched.
    EXPECT_EQ(rec.memoryRadii[4 * rec.memory], 4.2f);  // the memory list keeps the earlier radius
    EXPECT_EQ(rec.memoryRadii[4 * rec.memory + 1], 6.0f);

    // Offering the consecutive triple (4, 5, 6) first with R 3.0 gives the degenerate repeat
    // something to empty.
    rec.offer(4, 5, 6, 3.0f, false);
    rec.offer(4, 5, 6, 0.0f, true);  // a degenerate consecutive triple empties local radius and minima
    EXPECT_EQ(rec.localRadius[4], 0.0f);
    // The consecutive minimum is stored at the triple's first atom, atom 4, index 3.
    EXPECT_EQ(rec.consecutiveMin[3], 0.0f);
}

// Two triples with equal radius 4.0 both pass through atom 1, index 0.
TEST(CircleRecords, TiesKeepTheEarlierTriple) {
    CircleRecords rec(8);
    rec.offer(1, 3, 5, 4.0f, false);
    rec.offer(1, 3, 7, 4.0f, false);
    // The class combination keeps the first triple, whose third atom is 5.
    EXPECT_EQ(rec.separatedCombination[0 * 3 + 2], 5);
    EXPECT_EQ(rec.memoryCombinations[(0 * rec.memory + 0) * 3 + 2], 5);
    // The memory list keeps both tied triples, the earlier in slot 0.
    EXPECT_EQ(rec.memoryCombinations[(0 * rec.memory + 1) * 3 + 2], 7);
}

TEST(CircleResults, SelectionAmongTheClasses) {
    CircleRecords rec(12);
    // set fills atom a's three class minima, a consecutive start of 7, separated atoms 20 to 22,
    // mixed atoms 30 to 32 and a local radius of 2.0.
    auto set = [&](int a, float cons, float sep, float mix) {
        rec.consecutiveMin[a - 1] = cons, rec.separatedMin[a - 1] = sep, rec.mixedMin[a - 1] = mix;
        rec.consecutiveStart[a - 1] = 7;
        for (int c = 0; c < 3; ++c)
            rec.separatedCombination[(a - 1) * 3 + c] = 20 + c, rec.mixedCombination[(a - 1) * 3 + c] = 30 + c;
        rec.localRadius[a - 1] = 2.0f;
    };
    set(2, 4.1f, 3.9f, 3.9f);
    set(3, 0.0f, 5.0f, 4.0f);
    set(4, 3.0f, 5.0f, 4.0f);
    set(5, 0.0f, 0.0f, 0.0f);
    AtomResults r = circleResults(rec);
    // Atom 2: separated and mixed both give 3.9, below the consecutive 4.1.
    EXPECT_EQ(r.globalRadius[1], 3.9f);
    EXPECT_EQ(r.globalCombination[1 * 3], 20);  // separated wins the tie with mixed
    // Atom 3: its consecutive minimum is emptied, so the smaller of 5.0 and 4.0 wins, which is
    // mixed.
    EXPECT_EQ(r.globalRadius[2], 4.0f);
    EXPECT_EQ(r.globalCombination[2 * 3], 30);
    EXPECT_EQ(r.fRatio[2], 2.0f);               // the non-local minimum 4.0 over local 2.0
    // Atom 4: consecutive 3.0 is below 4.0 and 5.0, and its combination is the three atoms from
    // the start 7.
    EXPECT_EQ(r.globalCombination[3 * 3], 7);   // consecutive (7, 8, 9)
    EXPECT_EQ(r.globalCombination[3 * 3 + 2], 9);
    EXPECT_EQ(r.globalRadius[4], NORADIUS);     // all minima emptied: no radius
    EXPECT_EQ(r.globalCombination[4 * 3], 0);
    EXPECT_EQ(r.fRatio[4], 0.0f);
}

// With thickness 4, R = 6 gives q = (6/4 − 1)·100 = 50 and bin 51; 4.04f is just under 4.04, so q
// falls below 1 and stays in bin 1; radii below the thickness go to bin 1, and large radii and NaN
// go to bin 200.
TEST(Histogram, BinsRelativeToTheThickness) {
    struct Case {
        float R;
        int bin;
    } cases[] = {{4.0f, 1}, {4.04f, 1}, {4.0401f, 2}, {6.0f, 51}, {8.0f, 101}, {11.96f, 200},
                 {12.0f, 200}, {40.0f, 200}, {3.99f, 1}, {0.5f, 1}, {std::nanf(""), 200}};
    for (const Case& c : cases) EXPECT_EQ(histogramBin(c.R, 4.0f), c.bin) << c.R;
}

// The bin is the floor of (R / thickness - 1) 100, plus 1, within bins 1 to
// 200: checked at the floats around every bin edge and for odd thicknesses.
TEST(Histogram, BinsAreTheFloorOfTheFormulaAtEveryEdge) {
    // Reference bin computed in double: negative q gives bin 1, q of 199 or more gives 200, and so
    // does NaN, since q != q holds only for NaN.
    auto byFloor = [](float R, float t) {
        const double q = (double(R) / double(t) - 1.0) * 100.0;
        return q < 0.0 ? 1 : q >= 199.0 || q != q ? 200 : static_cast<int>(std::floor(q)) + 1;
    };
    // Includes non-round thicknesses and the extremes 1e-3 and 250.
    for (float t : {4.0f, 2.7827861f, 0.1f, 3.3333333f, 1e-3f, 250.0f})
        for (int b = 0; b <= 200; ++b) {
            // R is placed on the lower edge of bin b + 1, t(1 + b/100), then stepped four floats
            // down.
            float R = static_cast<float>(t * (1.0 + b / 100.0));
            for (int step = 0; step < 4; ++step) R = std::nextafter(R, 0.0f);
            // Eight checks walk from four floats below the edge to three above it, testing both
            // sides of every edge.
            for (int step = 0; step < 8; ++step, R = std::nextafter(R, 1e30f))
                ASSERT_EQ(histogramBin(R, t), byFloor(R, t)) << "R " << R << ", thickness " << t;
        }
}

// The five atoms give ten triples; the first four give four.
TEST(CircleAnalysis, SmallChains) {
    // A zig-zag without degenerate triples.
    varnholt::Chain five = chainOf({{0, 0, 0}, {3.8f, 0, 0}, {5, 3.6f, 0.3f}, {8.7f, 4.1f, 1}, {9.5f, 7.9f, -1}});
    varnholt::Chain three = five, four = five;
    three.atoms.resize(3);
    four.atoms.resize(4);
    // Three atoms are too few for circles, which need at least four.
    EXPECT_THROW(varnholt::analyse(three, Fit::Circles), std::invalid_argument);

    varnholt::Result r4 = varnholt::analyse(four, Fit::Circles);
    // Four atoms give C(4,3) = 4 triples; each atom is in three of them, so slots 1 to 3 hold
    // radii and slot 4 stays empty.
    EXPECT_EQ(r4.memory, 4);
    for (int a = 1; a <= 4; ++a) {
        EXPECT_GT(r4.memoryRadius(a, 3), 0.0f);
        EXPECT_EQ(r4.memoryRadius(a, 4), 0.0f);
        EXPECT_EQ(r4.memoryCombination(a, 4)[0], 0);  // an empty slot holds no combination
        EXPECT_NE(r4.globalRadius[a - 1], NORADIUS);
    }

    varnholt::Result r5 = varnholt::analyse(five, Fit::Circles);
    // Each of five atoms lies in six of the ten triples, so at least five slots are filled.
    for (int a = 1; a <= 5; ++a) EXPECT_GT(r5.memoryRadius(a, 5), 0.0f);
    // The thickness is the smallest global radius, and thicknessAtom names an atom that holds it.
    EXPECT_EQ(r5.thickness, *std::min_element(r5.globalRadius.begin(), r5.globalRadius.end()));
    EXPECT_EQ(r5.globalRadius[r5.thicknessAtom - 1], r5.thickness);
    ASSERT_TRUE(r5.histogram.has_value());
    // The thickness equals some triple's radius, whose q is 0 and whose bin is 1, so the first bin
    // has at least one entry.
    EXPECT_GE((*r5.histogram)[0], 1);
    // All C(5,3) = 10 triples are binned, since none is degenerate.
    EXPECT_EQ(std::accumulate(r5.histogram->begin(), r5.histogram->end(), 0), 10);
    EXPECT_EQ(r5.counts.combinations, 10);
    EXPECT_EQ(r5.counts.degenerate, 0);
    EXPECT_TRUE(r5.problemTriples.empty());
}
