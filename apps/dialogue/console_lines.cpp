// The analysis lines, in the layout of the console.
#include "dialogue/console_lines.hpp"

#include "dialogue/console.hpp"

namespace dialogue {

void statisticsPreamble() {
    Console& con = Console::get();
    con.line(" Second run. Statistics running...");
    con.emptyLine();
    con.emptyLine();
}

void problemTriples(const std::vector<varnholt::ProblemTriple>& problems) {
    Console& con = Console::get();
    for (const varnholt::ProblemTriple& p : problems) {
        con.line(varnholt::Record()
                     .text("   Problem with alpha carbons : ")
                     .i(p.i, 10)
                     .text(", ")
                     .i(p.j, 10)
                     .text(", ")
                     .i(p.k, 10));
        con.line(varnholt::Record().text("   Colinearity check dot product equals: ").f(p.crossSquared, 10, 3));
        con.emptyLine();
    }
}

}  // namespace dialogue
