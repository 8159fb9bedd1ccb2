// `varnholt convert`: a structure file's protein chains as coordinates files.
#include "cli/convert_command.hpp"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "cli/command_line.hpp"
#include "varnholt/coordinates_file.hpp"
#include "varnholt/file_error.hpp"
#include "varnholt/structure_file.hpp"

namespace cli {

namespace {

namespace fs = std::filesystem;

const char* const CONVERTFOOTER = R"(
Writes the C-alpha atoms of each chain as the coordinates file the dialogue
program reads (put it in source/ and list it in Source.ini): BASECHAIN.dat in
the current folder, or in the folder -o names; -o FILE for a single chain,
-o - to standard output. The atoms are those `varnholt run` analyses.

Examples:
  varnholt convert 1k6p.cif                      writes 1k6pA.dat and 1k6pB.dat
  varnholt convert 1k6p.cif --chain B -o source/1k6pB.dat
  varnholt convert 1k6p.cif --chain B -o - | less
  varnholt convert 2axd.cif --model 3 -o source/)";

// Returns the failure status, so a caller can return it directly or keep it for the end.
int fail(const std::string& where, const std::string& reason) {
    std::fprintf(stderr, "varnholt: %s: %s\n", where.c_str(), reason.c_str());
    return EXITFAILED;
}

}  // namespace

std::function<int()> addConvertCommand(CLI::App& app) {
    // Shared so the options outlive this function: CLI11 fills them while parsing, and the
    // returned closure reads them afterwards.
    auto o = std::make_shared<ConvertOptions>();
    app.add_option("structure", o->structure, "A PDB, mmCIF or mmJSON file, gzipped or not")
        ->type_name("STRUCTURE")
        ->required();
    addChainSelection(app, o->chains, o->model);
    app.add_option("-o,--output", o->output, "The file (one chain) or the folder to write")->type_name("PATH");
    app.footer(CONVERTFOOTER);
    return [o] { return convertStructure(*o); };
}

int convertStructure(const ConvertOptions& o) {
    const std::string& path = o.structure;
    // Stays 0 unless some chain fails; the loop goes on past each failure.
    int status = 0;
    try {
        const varnholt::StructureFile file(path);
        const std::vector<std::string> ids = o.chains.empty() ? file.proteinChains(o.model) : o.chains;
        if (ids.empty()) return fail(path, "no protein chain in model " + std::to_string(o.model));
        const bool toStdout = o.output == "-";
        // A folder when -o is empty, an existing directory, or ends in '/': "-o source/" is a
        // folder even when it does not exist yet, and "-o out.dat" is a file.
        const bool toFolder = !toStdout && (o.output.empty() || fs::is_directory(o.output) || o.output.back() == '/');
        // A single file or standard output can hold only one chain, so several chains need --chain
        // or a folder.
        if (!toFolder && ids.size() > 1)
            return fail(path, std::to_string(ids.size()) + " protein chains, but -o names one " +
                                  (toStdout ? "output" : "file") + ": give --chain" + (toStdout ? "" : " or a folder"));
        for (const std::string& id : ids) {
            try {
                const varnholt::StructureChain chain = file.chain(o.model, id);
                const std::string name = varnholt::structureBaseName(path) + id + ".dat";
                // With no -o the file goes to the current folder under the name base plus chain id
                // plus ".dat".
                const fs::path target = toFolder ? fs::path(o.output.empty() ? "." : o.output) / name : fs::path(o.output);
                // The folder is created only when named, just before the first write into it.
                if (toFolder && !o.output.empty()) fs::create_directories(o.output);
                varnholt::CoordinatesFileHeader header{file.entry(), id, file.title(),
                                                       "CA atoms of chain " + id + ", model " +
                                                           std::to_string(o.model) + ", from " + path,
                                                       chain.serials};
                if (!toStdout) {
                    varnholt::writeCoordinatesFile(target.string(), chain.chain, header);
                } else {
                    const std::string text = varnholt::coordinatesFileText(chain.chain, header);
                    // Both the write and the flush are checked, so a closed pipe is reported for
                    // this chain, with errno's text.
                    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
                        status = fail(path + " chain " + id, std::string("cannot write to standard output (") +
                                                                 std::strerror(errno) + ")");
                }
            } catch (const varnholt::StructureError& e) {
                // A chain error keeps the status failed and goes on to the next id.
                status = fail(path, e.what());
            } catch (const varnholt::FileError& e) {
                status = fail(path + " chain " + id, e.reason() + " (" + e.file() + ")");
            } catch (const std::exception& e) {
                status = fail(path + " chain " + id, e.what());
            }
        }
    } catch (const varnholt::StructureError& e) {
        // An error reading the file, or listing its chains, ends the command at once.
        return fail(path, e.what());
    }
    return status;
}

}  // namespace cli
