/*
 * Runs the console dialogue. The first question picks either one typed file name or the list in
 * Source.ini; the second picks the fit option, and both come back in Choices. Answers are read
 * free-form: a lone comma or slash keeps the previous value, while end of input or a non-integer
 * answer ends in textio::fail.
 */
#include "driver/dialogue.hpp"

#include "textio/channels.hpp"
#include "textio/edit_input.hpp"
#include "textio/free_form.hpp"

namespace driver {

namespace {

// The channel Source.ini is read on.
constexpr int LISTCHANNEL = 1;
// Every file entry is this many characters long.
constexpr int ENTRYLENGTH = 12;

textio::LineSource consoleLines() {
    return [] { return textio::Console::get().readLine(); };
}

// An integer answer; a lone comma or slash leaves `value` as it was.
void readAnswer(std::int32_t& value) {
    textio::FreeInteger answer = textio::readFreeInteger(consoleLines());
    switch (answer.status) {
        case textio::FreeStatus::Value: value = answer.value; break;
        case textio::FreeStatus::NoValue: break;
        case textio::FreeStatus::EndOfInput: textio::fail("end of input while an answer is awaited", 0);
        case textio::FreeStatus::BadInteger:
            textio::fail("conversion failure: the answer '" + answer.token + "' is not an integer", 0);
    }
}

void askOption(std::int32_t& option) {
    textio::Console& con = textio::Console::get();
    con.prompt(" Please choose your option now : ");
    readAnswer(option);
    con.emptyLine();
}

std::vector<std::string> listFromSourceIni() {
    textio::Console& con = textio::Console::get();
    con.line(" Opening Source.ini...");
    con.emptyLine();
    textio::InputFile list(LISTCHANNEL, "Source.ini");
    std::int32_t FILECOUNT = 0;
    while (list.tryReadLine()) ++FILECOUNT;
    std::vector<std::string> FILELIST(static_cast<std::size_t>(FILECOUNT));
    list.rewind();
    for (std::string& entry : FILELIST) {
        // Each entry is its line's columns 1 to ENTRYLENGTH.
        entry = textio::column(list.readLine(), 1, ENTRYLENGTH);
        con.freeText(entry);
    }
    con.emptyLine();
    con.line(textio::Record().text(" You have chosen ").i(FILECOUNT, 3).text(" files to process"));
    con.emptyLine();
    return FILELIST;
}

std::vector<std::string> singleFile() {
    textio::Console& con = textio::Console::get();
    // The entry starts as blanks, which stay when the answer gives no value.
    std::vector<std::string> FILELIST(1, std::string(ENTRYLENGTH, ' '));
    con.prompt(" Please provide the filename of the import file: ");
    textio::FreeText answer = textio::readFreeText(consoleLines(), ENTRYLENGTH);
    if (answer.status == textio::FreeStatus::EndOfInput)
        textio::fail("end of input while an answer is awaited", 0);
    if (answer.status == textio::FreeStatus::Value) FILELIST[0] = answer.value;
    con.emptyLine();
    return FILELIST;
}

}  // namespace

Choices runDialogue() {
    textio::Console& con = textio::Console::get();
    con.line(" Varnholt");
    con.emptyLine();
    con.line(" How many proteins would you like to process ?");
    con.emptyLine();
    con.line(" -> Type 1 for a single input file or");
    con.line(" -> Type 2 for a list of files provided in Source.ini");
    con.emptyLine();
    // LISTOPTION starts at 0, so a kept answer, like any answer other than 2, means a single file.
    std::int32_t LISTOPTION = 0;
    askOption(LISTOPTION);

    Choices choices;
    choices.FILELIST = LISTOPTION == 2 ? listFromSourceIni() : singleFile();

    con.line(" What would you like to fit into the protein ?");
    con.emptyLine();
    con.line(" -> Type 1 for fitting circles only");
    con.line(" -> Type 2 for fitting both - circles and spheres");
    con.emptyLine();
    // A lone comma or slash keeps the FITOPTION that Choices starts with.
    askOption(choices.FITOPTION);
    return choices;
}

}  // namespace driver
