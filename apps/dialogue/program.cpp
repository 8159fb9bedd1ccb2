// The dialogue program: two questions, then every chosen file through its stages.
#include "dialogue/program.hpp"

#include <cstdio>
#include <new>
#include <optional>

#include "dialogue/console.hpp"
#include "dialogue/dialogue.hpp"
#include "common/engine_settings.hpp"
#include "dialogue/file_stages.hpp"
#include "common/interrupts.hpp"
#include "varnholt/analysis.hpp"
#include "varnholt/file_error.hpp"

namespace dialogue {

int runProgram() {
    if (const std::optional<std::string> error = common::kernelsSettingError()) {
        std::fprintf(stderr, "varnholt: %s\n", error->c_str());
        return 2;  // before the questions, as a usage error
    }
    Console& con = Console::get();
    std::string current;  // the file in hand, for the message of an interrupt
    try {
        common::EngineSettings engine = common::engineSettingsFromEnvironment();
        engine.options.checkCoordinates = false;  // its files' coordinates are taken as they are
        Choices choices = runDialogue();
        // Once the questions are answered, SIGINT and SIGTERM stop the run
        // cleanly: the analysis in hand stops, no report is half written.
        common::watchInterrupts();
        engine.options.progress = common::stoppingOnInterrupt({});
        for (const std::string& entry : choices.FILELIST) {
            current = entry.substr(0, entry.find_last_not_of(' ') + 1);
            if (common::interruptSignal()) throw varnholt::Cancelled();
            processFile(entry, choices.FITOPTION, engine);
        }
        con.line("Program execution finished");
        con.emptyLine();
        con.flush();
        return 0;
    } catch (const varnholt::Cancelled&) {
        con.flush();
        const int signal = common::interruptSignal();
        std::fprintf(stderr, "varnholt: interrupted (%s) while processing %s; the reports of the files before it are complete\n",
                     common::signalName(signal), current.c_str());
        return common::interruptedStatus(signal);
    } catch (const varnholt::FileError& failure) {
        con.flush();
        std::fprintf(stderr, "varnholt: %s\n", failure.what());
    } catch (const std::bad_alloc&) {
        con.flush();
        std::fprintf(stderr, "varnholt: not enough memory\n");
    } catch (const NotEnoughMemory& e) {
        con.flush();
        std::fprintf(stderr, "varnholt: not enough memory: %s\n", e.why.c_str());
    }
    return 1;
}

}  // namespace dialogue
