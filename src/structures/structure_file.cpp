// Reading structure files through gemmi, and taking a protein chain's C-alpha atoms from them.
#include "varnholt/structure_file.hpp"

#include <gemmi/cif.hpp>
#include <gemmi/json.hpp>
#include <gemmi/mmcif.hpp>
#include <gemmi/pdb.hpp>
#include <gemmi/resinfo.hpp>
#include <gemmi/util.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <set>

#include "structures/file_bytes.hpp"
#include "structures/structure_impl.hpp"
#include "varnholt/analysis.hpp"
#include "varnholt/coordinates_file.hpp"
#include "varnholt/text_fields.hpp"

namespace varnholt {

namespace {

// Atom names are compared exactly.
bool hasAtom(const gemmi::Residue& r, const char* name) {
    return std::any_of(r.atoms.begin(), r.atoms.end(), [&](const gemmi::Atom& a) { return a.name == name; });
}

// An amino acid: one gemmi knows as such, or a modified one that keeps the backbone.
bool isAminoAcid(const gemmi::Residue& r) {
    // A residue counts as an amino acid if gemmi's table says so, or if it has both an N and a C
    // atom.
    return gemmi::find_tabulated_residue(r.name).is_amino_acid() || (hasAtom(r, "N") && hasAtom(r, "C"));
}

char oneLetterCode(const std::string& name) {
    const gemmi::ResidueInfo info = gemmi::find_tabulated_residue(name);
    // Names missing from the table, and names whose tabulated code is blank, give 'X'. Every other
    // code is upper-cased.
    if (!info.found() || info.one_letter_code == ' ') return 'X';
    return static_cast<char>(std::toupper(static_cast<unsigned char>(info.one_letter_code)));
}

std::string joined(const std::vector<std::string>& names) {
    std::string s;
    for (const std::string& n : names) s += (s.empty() ? "" : ", ") + n;
    return s;
}

// The file's bytes, inflated when they are gzipped. Bytes beyond ASCII,
// which no structure format needs outside free text, become '?': the
// parsers shift such characters as negative numbers, which is undefined.
std::string contentsOf(const std::string& path) {
    // fileBytes inflates gzip data by its content, whatever the file's extension.
    std::string bytes = structures::fileBytes(path);
    for (char& c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    return bytes;
}

// PDB lines as the format has them: at least 80 columns (short ones padded
// with blanks, which mean nothing there) and no NUL byte. The reader takes
// some fields at fixed columns without looking at the line's length.
std::string paddedPdbLines(const std::string& bytes) {
    std::string out;
    // Reserves about an eighth more than the input, to leave room for padding.
    out.reserve(bytes.size() + bytes.size() / 8);
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::size_t length = end - start;
        // A CR before the LF is dropped, so CRLF files pad the same way as LF files.
        if (length > 0 && bytes[end - 1] == '\r') --length;
        std::string line = bytes.substr(start, length);
        std::replace(line.begin(), line.end(), '\0', ' ');
        // A line of 54 characters gets 26 blanks and becomes 80 characters long.
        if (line.size() < 80) line.resize(80, ' ');
        out += line;
        out += '\n';
        // A last line without a newline still gets one. start then passes bytes.size(), which ends
        // the loop.
        start = end + 1;
    }
    return out;
}

// Residue numbers an mmCIF or mmJSON file gives that no report can hold
// (nine columns): the parser reads them into 32-bit integers without
// looking, and 10^12 came out as -727379968. Names the atom's id.
void checkResidueNumbers(gemmi::cif::Document& doc) {
    for (gemmi::cif::Block& block : doc.blocks)
        for (const char* tag : {"_atom_site.auth_seq_id", "_atom_site.label_seq_id"}) {
            // The ids column is read only to name the offending atom in the message.
            gemmi::cif::Column numbers = block.find_values(tag), ids = block.find_values("_atom_site.id");
            for (int row = 0; row < numbers.length(); ++row) {
                const std::string& text = numbers[row];
                // A leading sign is skipped. Counting stops at the first character that is not a
                // digit.
                std::size_t digit = text.size() > 0 && (text[0] == '-' || text[0] == '+') ? 1 : 0;
                const std::size_t first = digit;
                while (digit < text.size() && std::isdigit(static_cast<unsigned char>(text[digit]))) ++digit;
                const std::string_view number(text.data() + first, digit - first);
                // Leading zeros do not count: "-000123" has a width of 3.
                const std::size_t width = number.size() - std::min(number.find_first_not_of('0'), number.size());
                // "999999999" passes. "-123456789" fails, since its sign makes 10 columns, and so
                // does "1234567890".
                if (width <= 8 || (width == 9 && text[0] != '-')) continue;  // from -99999999 to 999999999
                // The "atom N: " prefix is added only when an id exists for this row.
                const std::string atom = ids.item() != nullptr && row < ids.length() ? "atom " + ids[row] + ": " : "";
                // tag + 11 skips "_atom_site.", which leaves "auth_seq_id" or "label_seq_id".
                throw StructureError(atom + "residue number " + text + " (" + std::string(tag + 11) +
                                     ") does not fit the 9 columns of the reports");
            }
        }
}

// The format from the first characters that are not blanks or comments:
// "{" mmJSON, "data_" mmCIF, anything else PDB.
gemmi::Structure parse(std::string& bytes, const std::string& path) {
    // Skips blanks, and lines that start with '#', up to the first meaningful character.
    std::size_t p = 0;
    while (p < bytes.size()) {
        if (std::isspace(static_cast<unsigned char>(bytes[p]))) {
            ++p;
        } else if (bytes[p] == '#') {
            while (p < bytes.size() && bytes[p] != '\n') ++p;
        } else {
            break;
        }
    }
    // A file made only of blanks and comments is refused here.
    if (p == bytes.size()) throw StructureError("neither a coordinates file nor a structure file with atoms");
    // mmJSON starts with '{'. mmCIF starts with "data_", in lower or upper case.
    if (bytes[p] == '{' || bytes.compare(p, 5, "data_") == 0 || bytes.compare(p, 5, "DATA_") == 0) {
        // The mmJSON reader parses in place, which is why `bytes` is taken by non-const reference.
        gemmi::cif::Document doc = bytes[p] == '{' ? gemmi::cif::read_mmjson_insitu(bytes.data(), bytes.size(), path)
                                                   : gemmi::cif::read_memory(bytes.data(), bytes.size(), path.c_str());
        // The residue numbers are checked before make_structure reads them into integers.
        checkResidueNumbers(doc);
        return gemmi::make_structure(std::move(doc));
    }
    // Anything else is read as PDB, after its lines are padded.
    const std::string lines = paddedPdbLines(bytes);
    return gemmi::read_pdb_from_memory(lines.data(), lines.size(), path);
}

}  // namespace

namespace structures {

// A model matches when its name equals the decimal text of `number`, so a model named "01" does
// not match 1.
const gemmi::Model& modelOf(const gemmi::Structure& st, int number) {
    for (const gemmi::Model& m : st.models)
        if (m.name == std::to_string(number)) return m;
    std::vector<std::string> numbers;
    for (const gemmi::Model& m : st.models) numbers.push_back(m.name);
    // More than six models are listed as one range, for example "1 to 20".
    if (numbers.size() > 6) numbers = {numbers.front() + " to " + numbers.back()};
    throw StructureError("no model " + std::to_string(number) + " (models: " + joined(numbers) + ")");
}

std::vector<AnalysedResidue> analysedResidues(const gemmi::Model& model, const std::string& id) {
    std::vector<AnalysedResidue> picked;
    // Keyed by residue number and insertion code. Only the first residue with each pair is kept;
    // later ones are skipped.
    std::set<std::pair<int, char>> seen;
    for (const gemmi::Chain& chain : model.chains) {
        if (chain.name != id) continue;  // mmCIF splits a chain into parts: polymer, ligands, waters
        for (const gemmi::Residue& r : chain.residues) {
            const auto ca = std::find_if(r.atoms.begin(), r.atoms.end(), [](const gemmi::Atom& a) { return a.name == "CA"; });
            if (ca == r.atoms.end() || !isAminoAcid(r)) continue;
            if (!seen.insert({r.seqid.num.value, r.seqid.icode}).second) continue;
            // These pointers point into `model` and stay valid only as long as it lives.
            picked.push_back({&r, &*ca});
        }
    }
    return picked;
}

}  // namespace structures

using structures::analysedResidues;
using structures::modelOf;

// The file read and parsed: what a StructureFile holds.
std::unique_ptr<StructureFile::Impl> StructureFile::read(const std::string& path) {
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    std::error_code ec;
    // The error_code overload does not throw. A missing path gives a status for which exists() is
    // false.
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) throw StructureError("file not found");
    if (std::filesystem::is_directory(status)) throw StructureError("it is a directory");
    // When file_size fails, the error_code overload returns a value other than 0, so reading goes
    // on and reports the failure itself.
    if (std::filesystem::file_size(path, ec) == 0) throw StructureError("the file is empty");
    std::string bytes = contentsOf(path);
    try {
        impl->st = parse(bytes, path);
    } catch (const StructureError&) {
        throw;
    } catch (const std::exception& e) {
        std::string message = e.what();
        std::replace(message.begin(), message.end(), '\n', ' ');
        throw StructureError("not a structure file that can be read (" + message + ")");
    }
    // At least one chain in some model must hold a residue.
    const bool anyAtom = std::any_of(impl->st.models.begin(), impl->st.models.end(), [](const gemmi::Model& m) {
        return std::any_of(m.chains.begin(), m.chains.end(), [](const gemmi::Chain& c) { return !c.residues.empty(); });
    });
    if (!anyAtom) throw StructureError("neither a coordinates file nor a structure file with atoms");
    return impl;
}

StructureFile::StructureFile(const std::string& path) : impl_(read(path)) {}

StructureFile::StructureFile(const std::string& path, const std::function<bool()>& keepGoing) {
    // The reading on a thread of its own, which owns what it makes: when the
    // caller stops waiting, it finishes alone and frees it.
    struct Reading {
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
        std::unique_ptr<Impl> impl;
        std::exception_ptr error;
    };
    // The state is shared, so a detached reader still owns it and frees it when it finishes.
    auto reading = std::make_shared<Reading>();
    std::thread reader;
    try {
        // path is captured by copy, so the thread does not depend on the caller's string.
        reader = std::thread([reading, path] {
            std::unique_ptr<Impl> impl;
            std::exception_ptr error;
            try {
                impl = read(path);
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard<std::mutex> hold(reading->lock);
            // The result, the error and the finished flag are all set under the lock before the
            // waiter is woken.
            reading->impl = std::move(impl), reading->error = error, reading->finished = true;
            reading->done.notify_one();
        });
    } catch (const std::system_error&) {  // no thread to be had: read here, without stops
        impl_ = read(path);
        return;
    }
    std::unique_lock<std::mutex> hold(reading->lock);
    // Waits in steps of 50 ms. keepGoing is called without the lock held, so the reader can
    // publish in the meantime.
    while (!reading->done.wait_for(hold, std::chrono::milliseconds(50), [&] { return reading->finished; })) {
        hold.unlock();
        if (!keepGoing()) {
            // Detaching keeps a joinable std::thread from being destroyed, which would end the
            // program. The reader finishes alone.
            reader.detach();
            throw Cancelled();
        }
        hold.lock();
    }
    hold.unlock();
    // The join returns promptly, because the reader has already published its result.
    reader.join();
    // An exception thrown while reading reaches the caller on its own thread.
    if (reading->error) std::rethrow_exception(reading->error);
    impl_ = std::move(reading->impl);
}

StructureFile::~StructureFile() = default;
StructureFile::StructureFile(StructureFile&&) noexcept = default;
StructureFile& StructureFile::operator=(StructureFile&&) noexcept = default;

const std::string& StructureFile::path() const { return impl_->path; }

std::string StructureFile::entry() const {
    // When the file gives no _entry.id, the entry is the file's base name.
    const std::string& id = impl_->st.get_info("_entry.id");
    return id.empty() ? structureBaseName(impl_->path) : id;
}

std::string StructureFile::title() const { return impl_->st.get_info("_struct.title"); }

int StructureFile::models() const { return static_cast<int>(impl_->st.models.size()); }

std::vector<int> StructureFile::modelNumbers() const {
    std::vector<int> numbers;
    // atoi turns a name that is not a number into 0.
    for (const gemmi::Model& m : impl_->st.models) numbers.push_back(std::atoi(m.name.c_str()));
    return numbers;
}

float StructureFile::resolution() const { return throughResolutionField(impl_->st.resolution); }

std::vector<std::string> StructureFile::proteinChains(int model) const {
    const gemmi::Model& m = modelOf(impl_->st, model);
    std::vector<std::string> ids;
    // Each name appears only once, even when mmCIF gives several parts with the same name. Only
    // names with at least one analysed residue are listed.
    for (const gemmi::Chain& chain : m.chains)
        if (std::find(ids.begin(), ids.end(), chain.name) == ids.end() && !analysedResidues(m, chain.name).empty())
            ids.push_back(chain.name);
    return ids;
}

StructureChain StructureFile::chain(int model, const std::string& id) const {
    const gemmi::Model& m = modelOf(impl_->st, model);
    const std::vector<structures::AnalysedResidue> residues = analysedResidues(m, id);
    // The message tells a missing chain apart from a chain that has no usable residue, and lists
    // the protein chains that do exist.
    if (residues.empty()) {
        const std::vector<std::string> protein = proteinChains(model);
        const bool exists = std::any_of(m.chains.begin(), m.chains.end(), [&](const gemmi::Chain& c) { return c.name == id; });
        throw StructureError((exists ? "chain " + id + " holds no amino acid with a C-alpha atom"
                                     : "no chain " + id + " in model " + std::to_string(model)) +
                             (protein.empty() ? " (no protein chain)" : " (protein chains: " + joined(protein) + ")"));
    }
    StructureChain out;
    out.id = id;
    out.chain.resolution = resolution();
    for (const structures::AnalysedResidue& r : residues) {
        Atom atom;
        atom.residue = r.residue->seqid.num.value;
        // The residue number must fit 9 columns. For example, -123456789 takes 10 characters,
        // which formatI turns into stars.
        if (formatI(atom.residue, 9).find('*') != std::string::npos)
            throw StructureError("residue number " + std::to_string(atom.residue) +
                                 " does not fit the 9 columns of a coordinates file");
        const double xyz[3] = {r.ca->pos.x, r.ca->pos.y, r.ca->pos.z};
        for (int c = 0; c < 3; ++c) {
            // throughCoordinateField gives nothing when the value cannot be written in 10 columns.
            const std::optional<float> v = throughCoordinateField(xyz[c]);
            if (!v)
                throw StructureError("residue " + std::to_string(atom.residue) + " of chain " + id +
                                     ": a coordinate does not fit the 10 columns of a coordinates file");
            atom.coords[c] = *v;
        }
        atom.code = oneLetterCode(r.residue->name);
        out.chain.atoms.push_back(atom);
        // serials and insertionCodes run parallel to chain.atoms, one entry per atom.
        out.serials.push_back(r.ca->serial);
        out.insertionCodes.push_back(r.residue->seqid.icode);
    }
    // A helix is assigned to a chain by its start residue only. Helices and strands are kept as
    // residue-number ranges.
    for (const gemmi::Helix& h : impl_->st.helices)
        if (h.start.chain_name == id)
            out.helices.push_back({h.start.res_id.seqid.num.value, h.end.res_id.seqid.num.value});
    for (const gemmi::Sheet& sheet : impl_->st.sheets)
        for (const gemmi::Sheet::Strand& s : sheet.strands)
            if (s.start.chain_name == id)
                out.strands.push_back({s.start.res_id.seqid.num.value, s.end.res_id.seqid.num.value});
    return out;
}

std::string structureBaseName(std::string_view path) {
    // Keeps only the last '/'-separated component of the path.
    std::string name(path.substr(path.find_last_of('/') == std::string_view::npos ? 0 : path.find_last_of('/') + 1));
    auto strip = [&](std::initializer_list<const char*> extensions) {
        for (const char* e : extensions) {
            const std::string ext = e;
            // The comparison ignores case. A name that is nothing but the extension is left as it
            // is.
            if (name.size() > ext.size() && gemmi::iends_with(name, ext)) {
                name.resize(name.size() - ext.size());
                return;
            }
        }
    };
    // ".gz" is stripped first, then at most one structure extension. So "1abc.cif.gz" gives "1abc"
    // and "1ABC.PDB" gives "1ABC".
    strip({".gz"});
    strip({".cif", ".mmcif", ".pdb", ".ent", ".json", ".mmjson"});
    return name;
}

}  // namespace varnholt
