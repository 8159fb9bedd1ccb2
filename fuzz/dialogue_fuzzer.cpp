// Fuzzes the dialogue's answers: the two questions and a typed file name,
// with a Source.ini of a few names in the working directory (tools/fuzz.sh
// runs each harness in a folder of its own).
#include <sstream>

#include "dialogue/console.hpp"
#include "dialogue/dialogue.hpp"
#include "scratch_file.hpp"
#include "varnholt/file_error.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        std::FILE* f = std::fopen("Source.ini", "wb");
        if (f) std::fputs("1abc.dat\n\nlong-name-of-a-file.dat\r\n", f), std::fclose(f);
        return true;
    }();
    (void)ready;
    std::istringstream answers(std::string(reinterpret_cast<const char*>(data), size));
    std::string console;
    dialogue::Console::get().redirect(&console, &answers);
    try {
        const dialogue::Choices choices = dialogue::runDialogue();
        for (const std::string& entry : choices.FILELIST)
            if (entry.size() != 12) __builtin_trap();  // entries are 12 characters
    } catch (const varnholt::FileError&) {
    }
    dialogue::Console::get().redirect(nullptr, nullptr);
    return 0;
}
