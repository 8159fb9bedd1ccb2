// The analysis lines, in the layout of the console.
#include "dialogue/console_lines.hpp"

#include "common/interrupts.hpp"
#include "dialogue/console.hpp"

namespace dialogue {

void statisticsPreamble() {
    Console& con = Console::get();
    con.line(" Second run. Statistics running...");
    con.emptyLine();
    con.emptyLine();
}

void problemTriples(const varnholt::Chain& chain, const varnholt::Result& result) {
    Console& con = Console::get();
    auto say = [&con](const varnholt::ProblemTriple& p) {
        con.line(varnholt::Record()
                     .text("   Problem with alpha carbons : ")
                     .i(p.i, 10)
                     .text(", ")
                     .i(p.j, 10)
                     .text(", ")
                     .i(p.k, 10));
        con.line(varnholt::Record().text("   Colinearity check dot product equals: ").f(p.crossSquared, 10, 3));
        con.emptyLine();
    };
    if (result.counts.problemTriples == std::int64_t(result.problemTriples.size())) {
        for (const varnholt::ProblemTriple& p : result.problemTriples) say(p);
        return;
    }
    // More than the result keeps (tens of millions on long ideal helices):
    // computed again in order, each said as it comes.
    std::int64_t said = 0;
    varnholt::forEachProblemTriple(chain, [&](const varnholt::ProblemTriple& p) {
        if (++said % 4096 == 0 && common::interruptSignal()) throw varnholt::Cancelled();
        say(p);
    });
}

}  // namespace dialogue
