// `varnholt run` across the processes of an MPI job.
#include "cli/distributed_run.hpp"

#include <mpi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>
#include <thread>
#include <tuple>

#include "cli/chain_runner.hpp"
#include "cli/command_line.hpp"
#include "cli/summary_table.hpp"
#include "common/interrupts.hpp"

namespace cli {

namespace {

// Bytes in, bytes out: numbers as they are, texts with their lengths.
class Writer {
public:
    template <class T>
    Writer& number(T v) {
        bytes_.append(reinterpret_cast<const char*>(&v), sizeof v);
        return *this;
    }
    Writer& text(const std::string& s) {
        number(std::uint64_t(s.size()));
        bytes_ += s;
        return *this;
    }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// Reads what a Writer wrote; a message cut short (another process's fault)
// throws instead of reading past its end.
class Reader {
public:
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}
    bool done() const { return at_ >= bytes_.size(); }
    template <class T>
    T number() {
        T v{};
        std::memcpy(&v, take(sizeof v), sizeof v);
        return v;
    }
    std::string text() {
        const auto size = number<std::uint64_t>();
        return std::string(take(size), size);
    }

private:
    const char* take(std::uint64_t size) {
        if (size > bytes_.size() - at_) throw std::runtime_error("a message of another process is cut short");
        const char* from = bytes_.data() + at_;
        at_ += size;
        return from;
    }
    const std::string& bytes_;
    std::size_t at_ = 0;
};

// Every record of every process's message, in process order.
template <class Record>
std::vector<Record> recordsOf(const std::vector<std::string>& parts, Record (*read)(Reader&)) {
    std::vector<Record> records;
    for (const std::string& part : parts)
        for (Reader r(part); !r.done();) records.push_back(read(r));
    return records;
}

// Waits for a collective operation of the job, minding signals meanwhile:
// a process that waits for the others is stopped like one that computes.
void await(MPI_Request& request) {
    for (int done = 0;;) {
        MPI_Test(&request, &done, MPI_STATUS_IGNORE);
        if (done) return;
        if (common::interruptSignal()) throw Interrupted{"while waiting for the other processes"};
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

class MpiCollective : public varnholt::Collective {
public:
    int rank() const override {
        int r = 0;
        MPI_Comm_rank(MPI_COMM_WORLD, &r);
        return r;
    }
    int size() const override {
        int s = 1;
        MPI_Comm_size(MPI_COMM_WORLD, &s);
        return s;
    }
    std::vector<std::string> gather(const std::string& mine) override {
        const int n = size();
        long long length = static_cast<long long>(mine.size());
        std::vector<long long> lengths(n);
        MPI_Request request;
        MPI_Igather(&length, 1, MPI_LONG_LONG, lengths.data(), 1, MPI_LONG_LONG, 0, MPI_COMM_WORLD, &request);
        await(request);
        std::vector<int> counts(n), offsets(n);
        std::string all;
        if (rank() == 0) {
            long long total = 0;
            for (int r = 0; r < n; ++r) {
                if (lengths[r] > (1LL << 30) || total > (1LL << 30)) throw std::runtime_error("a piece too large to send");
                counts[r] = int(lengths[r]);
                offsets[r] = int(total);
                total += lengths[r];
            }
            all.resize(std::size_t(total));
        }
        MPI_Igatherv(mine.data(), int(mine.size()), MPI_CHAR, all.data(), counts.data(), offsets.data(), MPI_CHAR, 0,
                     MPI_COMM_WORLD, &request);
        await(request);
        std::vector<std::string> parts;
        if (rank() == 0)
            for (int r = 0; r < n; ++r) parts.push_back(all.substr(std::size_t(offsets[r]), std::size_t(counts[r])));
        return parts;
    }
    std::string broadcast(const std::string& fromRoot) override {
        long long length = static_cast<long long>(fromRoot.size());
        MPI_Request request;
        MPI_Ibcast(&length, 1, MPI_LONG_LONG, 0, MPI_COMM_WORLD, &request);
        await(request);
        std::string value = rank() == 0 ? fromRoot : std::string(std::size_t(length), '\0');
        MPI_Ibcast(value.data(), int(length), MPI_CHAR, 0, MPI_COMM_WORLD, &request);
        await(request);
        return value;
    }
};

// What a kept line is, and where process 0 gives it out.
enum class OutputKind : char {
    Result = 'o',   // a result line: standard output (standard error with --summary -)
    Notice = 'n',   // standard error
    Failure = 'f',  // standard error, and the run's status 1
    Row = 'r',      // a row of the summary table
};

// A line or row with its place in the run: input, chain, scan (0) or
// analysis (1), and the order in which it came.
struct Kept {
    std::int64_t input;
    std::int32_t chain, phase;
    std::int64_t sequence;
    OutputKind kind;
    std::string text;
};

class KeptOutput : public RunOutput {
public:
    void at(std::int64_t input, std::int32_t chain, std::int32_t phase) {
        input_ = input, chain_ = chain, phase_ = phase;
    }
    void result(const std::string& line) override { keep(OutputKind::Result, line); }
    void message(const std::string& line) override { keep(OutputKind::Notice, line); }
    void failure(const std::string& line) override { keep(OutputKind::Failure, line); }
    void row(const std::string& row) override { keep(OutputKind::Row, row); }
    // The scan names the chain it is at; an analysis runs one chain whose place is set with at().
    void chain(int index) override {
        if (phase_ == 0) chain_ = index;
    }
    std::string bytes() const {
        Writer w;
        for (const Kept& k : kept_)
            w.number(k.input).number(k.chain).number(k.phase).number(k.sequence).number(k.kind).text(k.text);
        return w.bytes();
    }

private:
    void keep(OutputKind kind, const std::string& text) {
        kept_.push_back({input_, chain_, phase_, sequence_++, kind, text});
    }
    std::vector<Kept> kept_;
    std::int64_t input_ = 0, sequence_ = 0;
    std::int32_t chain_ = 0, phase_ = 0;
};

struct Task {
    std::int64_t input;
    std::int32_t chain;
    std::string path, id;
    double cost;
    std::string label, reports;  // as ChainTask has them
};

// Takes out of `tasks` (in input order) the chains whose reports would
// replace those of an earlier chain: the first process says so for them,
// in their place, and no process analyses them.
std::vector<std::pair<Task, std::string>> collidingReports(std::vector<Task>& tasks) {
    std::map<std::string, std::string> claimed;
    std::vector<std::pair<Task, std::string>> refused;
    std::vector<Task> kept;
    for (Task& t : tasks) {
        const auto [taken, fresh] = claimed.try_emplace(t.reports, t.label);
        if (fresh)
            kept.push_back(std::move(t));
        else
            refused.emplace_back(std::move(t), ChainRunner::collision(taken->second, taken->first));
    }
    tasks = std::move(kept);
    return refused;
}

// The chains that cost more than one process's share of the whole job:
// dealt out, one of them would hold the job back, so all processes share
// each of their analyses instead. Taken out of `tasks`, in input order.
std::vector<Task> sharedByAll(std::vector<Task>& tasks, int processes) {
    std::stable_sort(tasks.begin(), tasks.end(), [](const Task& a, const Task& b) { return a.cost > b.cost; });
    double total = 0;
    for (const Task& t : tasks) total += t.cost;
    std::size_t count = 0;
    while (processes > 1 && count < tasks.size() && tasks[count].cost > total / processes) ++count;
    std::vector<Task> shared(tasks.begin(), tasks.begin() + std::ptrdiff_t(count));
    tasks.erase(tasks.begin(), tasks.begin() + std::ptrdiff_t(count));
    std::sort(shared.begin(), shared.end(),
              [](const Task& a, const Task& b) { return std::tie(a.input, a.chain) < std::tie(b.input, b.chain); });
    return shared;
}

// The longest first, each to the process with the least work so far.
std::vector<std::vector<Task>> shareByCost(std::vector<Task> tasks, int processes) {
    std::stable_sort(tasks.begin(), tasks.end(), [](const Task& a, const Task& b) { return a.cost > b.cost; });
    std::vector<std::vector<Task>> shares(processes);
    std::vector<double> load(processes, 0.0);
    for (Task& t : tasks) {
        const int least = int(std::min_element(load.begin(), load.end()) - load.begin());
        load[least] += t.cost;
        shares[least].push_back(std::move(t));
    }
    return shares;
}

std::vector<std::string> inputsOf(const RunOptions& o) {
    std::vector<std::string> inputs = o.inputs;
    if (!o.listFile.empty()) {
        std::ifstream list(o.listFile);
        for (std::string line; std::getline(list, line);)
            if (const std::string input = listEntry(line); !input.empty()) inputs.push_back(input);
    }
    return inputs;
}

double costOf(const RunOptions& o, int atoms) {
    varnholt::Options options;
    double cost = 0;
    for (varnholt::Fit fit : o.fits) cost += varnholt::expectedSeconds(atoms, fit, options);
    return cost;
}

// A signal stops one process: it says so, and the job ends, all of it.
[[noreturn]] void abortInterrupted(const Interrupted& e, int rank, int size) {
    const int signal = common::interruptSignal();
    std::fprintf(stderr, "varnholt: interrupted (%s) %s (process %d of %d)\n", common::signalName(signal),
                 e.during.c_str(), rank, size);
    std::fflush(stderr);
    MPI_Abort(MPI_COMM_WORLD, common::interruptedStatus(signal));
    std::_Exit(common::interruptedStatus(signal));
}

// mpirun binds each process to one core when there are few of them: the
// threads asked for would then share it.
void noticeBinding(const RunOptions& o, int rank) {
    if (rank != 0 || o.threads <= varnholt::usableCores()) return;
    const int cores = varnholt::usableCores();
    std::fprintf(stderr,
                 "varnholt: notice: process 0 may run on %d core%s but has %d threads: start mpirun with "
                 "--bind-to none or --map-by slot:PE=%d\n",
                 cores, cores == 1 ? "" : "s", o.threads, o.threads);
}

// The first process writes the summary table: when it cannot, no process starts.
bool summaryWritable(const RunOptions& o, MpiCollective& world) {
    const int error = world.rank() == 0 ? SummaryTable::probe(o.summary) : 0;
    if (world.broadcast(std::string(1, char(error != 0)))[0] == 0) return true;
    if (world.rank() == 0) std::fprintf(stderr, "%s\n", SummaryTable::cannotWrite(o.summary, error).c_str());
    return false;
}

// Scan: each process reads every size-th input and notes its chains.
std::string scanChains(const RunOptions& o, const std::vector<std::string>& inputs, int rank, int size,
                       ChainRunner& runner, KeptOutput& output) {
    Writer found;
    for (std::size_t i = rank; i < inputs.size(); i += size) {
        output.at(std::int64_t(i), 0, 0);
        std::int32_t c = 0;
        for (const ChainTask& t : runner.scan(inputs[i]))
            found.number(std::int64_t(i)).number(c++).text(t.path).text(t.chain).number(costOf(o, t.atoms))
                .text(t.label).text(t.reports);
    }
    return found.bytes();
}

// Deal (process 0): every process's own chains, then (owner -1) those all
// share, then (owner -2, with why) those none analyses.
std::string dealChains(const std::vector<std::string>& found, int size) {
    std::vector<Task> tasks = recordsOf<Task>(found, [](Reader& r) {
        // (A braced list is evaluated in order.)
        return Task{r.number<std::int64_t>(), r.number<std::int32_t>(), r.text(), r.text(), r.number<double>(),
                    r.text(), r.text()};
    });
    std::sort(tasks.begin(), tasks.end(),
              [](const Task& a, const Task& b) { return std::tie(a.input, a.chain) < std::tie(b.input, b.chain); });
    const std::vector<std::pair<Task, std::string>> refused = collidingReports(tasks);
    const std::vector<Task> shared = sharedByAll(tasks, size);
    const std::vector<std::vector<Task>> shares = shareByCost(std::move(tasks), size);
    Writer w;
    for (int r = 0; r < size; ++r)
        for (const Task& t : shares[r]) w.number(std::int32_t(r)).number(t.input).number(t.chain).text(t.path).text(t.id);
    for (const Task& t : shared) w.number(std::int32_t(-1)).number(t.input).number(t.chain).text(t.path).text(t.id);
    for (const auto& [t, why] : refused)
        w.number(std::int32_t(-2)).number(t.input).number(t.chain).text(t.label).text(why);
    return w.bytes();
}

// Analyse: each process its own chains and those all share, in the order dealt.
void analyseDealt(const std::string& dealt, MpiCollective& world, ChainRunner& runner, KeptOutput& output) {
    for (Reader r(dealt); !r.done();) {
        const auto owner = r.number<std::int32_t>();
        const auto input = r.number<std::int64_t>();
        const auto chain = r.number<std::int32_t>();
        const std::string path = r.text(), id = r.text();
        if (owner == -2) {  // path: the chain's label; id: why it is not analysed
            if (world.rank() == 0) output.at(input, chain, 1), runner.fail(path, id);
            continue;
        }
        if (owner != world.rank() && owner != -1) continue;
        output.at(input, chain, 1);
        runner.shareWith(owner == -1 ? &world : nullptr);
        runner.input(path, id);
    }
    runner.shareWith(nullptr);
}

// Give out (process 0): what all processes kept, in the order of one
// process's run. Returns the run's status, the same on every process.
int giveOut(const RunOptions& o, MpiCollective& world, const KeptOutput& output) {
    const std::vector<std::string> parts = world.gather(output.bytes());
    int status = 0;
    if (world.rank() == 0) {
        std::vector<Kept> all = recordsOf<Kept>(parts, [](Reader& r) {
            return Kept{r.number<std::int64_t>(), r.number<std::int32_t>(), r.number<std::int32_t>(),
                        r.number<std::int64_t>(), r.number<OutputKind>(), r.text()};
        });
        std::stable_sort(all.begin(), all.end(), [](const Kept& a, const Kept& b) {
            return std::tie(a.input, a.chain, a.phase, a.sequence) < std::tie(b.input, b.chain, b.phase, b.sequence);
        });
        SummaryTable summary(o.summary);
        for (const Kept& k : all) switch (k.kind) {
                case OutputKind::Row: summary.add(k.text); break;
                case OutputKind::Result: std::fprintf(resultLines(o), "%s\n", k.text.c_str()); break;
                case OutputKind::Failure: status = EXITFAILED; [[fallthrough]];
                case OutputKind::Notice: std::fprintf(stderr, "%s\n", k.text.c_str()); break;
            }
        std::fflush(stdout);
        if (!summary.finish()) {
            std::fprintf(stderr, "varnholt: %s: the summary table could not be written\n", o.summary.c_str());
            status = EXITFAILED;
        }
    }
    return world.broadcast(std::string(1, char(status)))[0];
}

// The phases of a run across processes: start, scan, deal, analyse, give out.
int runAcross(const RunOptions& o, MpiCollective& world) {
    const int rank = world.rank(), size = world.size();
    noticeBinding(o, rank);
    if (!summaryWritable(o, world)) return EXITFAILED;
    ProgressLine progress(false);  // a job's standard error is no terminal
    KeptOutput output;
    ChainRunner runner(o, output, progress, o.split ? &world : nullptr);
    const std::vector<std::string> inputs = inputsOf(o);
    if (!o.listFile.empty() && rank == 0 && !std::ifstream(o.listFile)) {
        output.at(-1, 0, 0);
        runner.fail(o.listFile, "cannot read the list");
    } else if (inputs.empty()) {  // every process sees the same list: all stop, as if none were given
        if (rank == 0) std::fprintf(stderr, "varnholt: run: no input (the list %s names none)\n", o.listFile.c_str());
        return EXITUSAGE;
    }
    try {
        if (o.split) {
            // Every process runs every input; each analysis is shared among all.
            for (std::size_t i = 0; i < inputs.size(); ++i) {
                output.at(std::int64_t(i), 0, 1);
                runner.input(inputs[i]);
            }
        } else {
            const std::vector<std::string> found = world.gather(scanChains(o, inputs, rank, size, runner, output));
            analyseDealt(world.broadcast(rank == 0 ? dealChains(found, size) : std::string()), world, runner, output);
        }
    } catch (const Interrupted&) {
        throw;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "varnholt: process %d of %d failed: %s; the whole run ends\n", rank, size, e.what());
        std::fflush(stderr);
        MPI_Abort(MPI_COMM_WORLD, EXITFAILED);
    }
    return giveOut(o, world, output);
}

}  // namespace

bool underMpirun() {
    return std::getenv("OMPI_COMM_WORLD_SIZE") != nullptr || std::getenv("PMIX_RANK") != nullptr ||
           std::getenv("PMI_SIZE") != nullptr;
}

int runInputsAcrossRanks(const RunOptions& o) {
    int provided = 0;
    MPI_Init_thread(nullptr, nullptr, MPI_THREAD_FUNNELED, &provided);
    common::watchInterrupts();
    MpiCollective world;
    int status = 0;
    try {
        status = runAcross(o, world);
    } catch (const Interrupted& e) {  // in any phase, while computing or waiting for the others
        abortInterrupted(e, world.rank(), world.size());
    }
    MPI_Finalize();
    return status;
}

}  // namespace cli
