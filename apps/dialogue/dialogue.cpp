// The two questions, the list of files from Source.ini or one typed name.
#include "dialogue/dialogue.hpp"

#include "dialogue/console.hpp"
#include "dialogue/free_form.hpp"
#include "varnholt/list_file.hpp"
#include "varnholt/text_fields.hpp"

namespace dialogue {

namespace {

// The width of every file entry, both from Source.ini and typed.
constexpr int ENTRYLENGTH = 12;

LineSource consoleLines() {
    // Each call gives the next console line, nothing at the end of input.
    return [] { return Console::get().readLine(); };
}

// An integer answer; a lone comma or slash leaves `value` as it was.
void readAnswer(std::int32_t& value) {
    FreeInteger answer = readFreeInteger(consoleLines());
    switch (answer.status) {
        case FreeStatus::Value: value = answer.value; break;
        case FreeStatus::NoValue: break;
        // consoleFailure never returns, so no case falls through into the next.
        case FreeStatus::EndOfInput: consoleFailure("end of input while an answer is awaited");
        case FreeStatus::BadInteger:
            // Tokens such as "two" or "3.5" end here, the dot being no separator.
            consoleFailure("conversion failure: the answer '" + answer.token + "' is not an integer");
    }
}

void askOption(std::int32_t& option) {
    Console& con = Console::get();
    con.prompt(" Please choose your option now : ");
    readAnswer(option);
    con.emptyLine();
}

std::vector<std::string> listFromSourceIni() {
    Console& con = Console::get();
    con.line(" Opening Source.ini...");
    con.emptyLine();
    const std::vector<std::string> lines = varnholt::readListFile("Source.ini");
    // The count shown is the number of lines read, each of which becomes an entry.
    const std::int32_t FILECOUNT = static_cast<std::int32_t>(lines.size());
    std::vector<std::string> FILELIST;
    for (const std::string& line : lines) {
        // Example: "protein_a.pdb1" is cut to "protein_a.pd"; "ab.pdb" is padded to "ab.pdb" and
        // six blanks.
        std::string entry = line.substr(0, ENTRYLENGTH);  // the first 12 columns, blank-filled
        entry.resize(ENTRYLENGTH, ' ');
        // Each entry is echoed after a blank, padding included.
        con.freeText(entry);
        FILELIST.push_back(entry);
    }
    con.emptyLine();
    con.line(varnholt::Record().text(" You have chosen ").i(FILECOUNT, 3).text(" files to process"));
    con.emptyLine();
    return FILELIST;
}

std::vector<std::string> singleFile() {
    Console& con = Console::get();
    // Starts as 12 blanks, so a lone comma or slash leaves the name blank.
    std::vector<std::string> FILELIST(1, std::string(ENTRYLENGTH, ' '));
    con.prompt(" Please provide the filename of the import file: ");
    FreeText answer = readFreeText(consoleLines(), ENTRYLENGTH);
    if (answer.status == FreeStatus::EndOfInput) consoleFailure("end of input while an answer is awaited");
    // readFreeText has already cut or blank-filled the value to 12 characters.
    if (answer.status == FreeStatus::Value) FILELIST[0] = answer.value;
    con.emptyLine();
    return FILELIST;
}

}  // namespace

Choices runDialogue() {
    Console& con = Console::get();
    con.line(" Varnholt");
    con.emptyLine();
    con.line(" How many proteins would you like to process ?");
    con.emptyLine();
    con.line(" -> Type 1 for a single input file or");
    con.line(" -> Type 2 for a list of files provided in Source.ini");
    con.emptyLine();
    // Starts at 0, so an answer of a lone comma or slash leads to the single-file question.
    std::int32_t LISTOPTION = 0;
    askOption(LISTOPTION);

    Choices choices;
    // Only 2 reads Source.ini; any other number, 0 and negatives included, asks for one file name.
    choices.FILELIST = LISTOPTION == 2 ? listFromSourceIni() : singleFile();

    con.line(" What would you like to fit into the protein ?");
    con.emptyLine();
    con.line(" -> Type 1 for fitting circles only");
    con.line(" -> Type 2 for fitting both - circles and spheres");
    con.emptyLine();
    // On a lone comma or slash FITOPTION keeps 0, which means circles only.
    askOption(choices.FITOPTION);
    return choices;
}

}  // namespace dialogue
