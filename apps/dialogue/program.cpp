// The dialogue program: two questions, then every chosen file through its stages.
#include "dialogue/program.hpp"

#include <cstdio>
#include <new>

#include "dialogue/console.hpp"
#include "dialogue/dialogue.hpp"
#include "dialogue/engine_settings.hpp"
#include "dialogue/file_stages.hpp"
#include "varnholt/file_error.hpp"

namespace dialogue {

int runProgram() {
    Console& con = Console::get();
    try {
        const EngineSettings engine = engineSettingsFromEnvironment();
        Choices choices = runDialogue();
        for (const std::string& entry : choices.FILELIST) processFile(entry, choices.FITOPTION, engine);
        con.line("Program execution finished");
        con.emptyLine();
        con.flush();
        return 0;
    } catch (const varnholt::FileError& failure) {
        con.flush();
        std::fprintf(stderr, "varnholt: %s\n", failure.what());
    } catch (const std::bad_alloc&) {
        con.flush();
        std::fprintf(stderr, "varnholt: not enough memory\n");
    }
    return 1;
}

}  // namespace dialogue
