/*
 * Writes two fixed messages to the shared console: the announcement of a statistics run, and the
 * report of a triple whose rounded area was not positive, with its atoms and squared cross
 * product.
 */
#include "curvature/console_lines.hpp"

#include "textio/channels.hpp"

namespace curvature {

void statisticsPreamble() {
    textio::Console& con = textio::Console::get();
    con.line(" Second run. Statistics running...");
    con.emptyLine();
    con.emptyLine();
}

void problemTriple(std::int32_t i, std::int32_t j, std::int32_t k, float CROSSSQ) {
    textio::Console& con = textio::Console::get();
    con.line(textio::Record().text("   Problem with alpha carbons : ").i(i, 10).text(", ").i(j, 10).text(", ").i(k, 10));
    con.line(textio::Record().text("   Colinearity check dot product equals: ").f(CROSSSQ, 10, 3));
    con.emptyLine();
}

}  // namespace curvature
