// varnholt: how tightly the backbone of a protein chain is curved.
#include <cstdio>
#include <new>

#include "curvature/arrays.hpp"
#include "driver/dialogue.hpp"
#include "driver/file_stages.hpp"
#include "textio/channels.hpp"

int main() {
    textio::Console& con = textio::Console::get();
    try {
        driver::Choices choices = driver::runDialogue();
        curvature::Histogram HISTOGRAM{};
        // One histogram is passed to every file in turn.
        for (std::string& entry : choices.FILELIST) driver::processFile(entry, choices.FITOPTION, HISTOGRAM);
        // Swapping with an empty vector releases the list's storage before the closing lines.
        std::vector<std::string>().swap(choices.FILELIST);
        con.line("Program execution finished");
        con.emptyLine();
        con.flush();
        return 0;
    } catch (const textio::IoFailure& failure) {
        // The console is flushed first so its lines come out before the message on stderr; both
        // failures end with status 1.
        con.flush();
        std::fprintf(stderr, "varnholt: %s\n", failure.what());
    } catch (const std::bad_alloc&) {
        con.flush();
        std::fprintf(stderr, "varnholt: not enough memory\n");
    }
    return 1;
}
