// analyse_frames(): the frames of a trajectory, (F, N, 3) in, the results stacked frame by frame out.
#include <pybind11/functional.h>
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <array>
#include <memory>
#include <vector>

#include "analysis_support.hpp"
#include "bindings.hpp"
#include "varnholt/analysis.hpp"

namespace bindings {

namespace {

// One Result per frame in frame order, with one set of residue numbers for them all, taken from
// the first frame. The fit sets how many positions each combination has (3 for circles, 4
// otherwise); it starts as Circles until analyse_frames stores the one asked for.
struct PyFrames {
    std::vector<varnholt::Result> results;
    std::vector<std::int32_t> residues;
    varnholt::Fit fit = varnholt::Fit::Circles;
};

// One array of shape (F, inner...) from a per-frame buffer of the results,
// each frame's buffer holding the product of `inner` values.
template <class T, class Field>
py::array stacked(const PyFrames& f, Field field, std::vector<py::ssize_t> inner) {
    // The shape is the frame count followed by inner. The copy lays the frames end to end, so each
    // frame's buffer must hold exactly the product of inner: with two frames and inner {5, 3} the
    // shape is (2, 5, 3) and frame 1 starts at element 15.
    std::vector<py::ssize_t> shape{py::ssize_t(f.results.size())};
    shape.insert(shape.end(), inner.begin(), inner.end());
    py::array_t<T> out(shape);
    T* to = out.mutable_data();
    for (const varnholt::Result& r : f.results) {
        const std::vector<T>& from = field(r);
        to = std::copy(from.begin(), from.end(), to);
    }
    return out;
}

// One value per frame.
template <class T, class Value>
py::array perFrame(const PyFrames& f, Value value) {
    // One element per frame, filled by applying value to each Result in order.
    py::array_t<T> out(py::ssize_t(f.results.size()));
    for (std::size_t k = 0; k < f.results.size(); ++k) out.mutable_at(k) = value(f.results[k]);
    return out;
}

}  // namespace

void addFrames(py::module_& m) {
    py::class_<PyFrames, std::shared_ptr<PyFrames>> frames(m, "Frames", R"(The results of the frames of a trajectory, stacked.

Each array has the frames as its first axis and otherwise the shape of the
Result attribute of the same name; frames[f] is the Result of frame f, equal
to analyse() of that frame's coordinates.)");
    // Every frame has the first frame's N atoms, so the residue count is N for all of them.
    const auto atoms = [](const PyFrames& f) { return py::ssize_t(f.residues.size()); };
    const auto width = [](const PyFrames& f) { return py::ssize_t(f.fit == varnholt::Fit::Circles ? 3 : 4); };
    // The memory depth is taken from the first frame and used for every frame; with no results it
    // is 0.
    const auto memory = [](const PyFrames& f) {
        return py::ssize_t(f.results.empty() ? 0 : f.results.front().memory);
    };
    frames.def("__len__", [](const PyFrames& f) { return f.results.size(); })
        .def("__getitem__", [](const PyFrames& f, long k) {
            // Negative indices count from the end as in Python: with 5 frames, -1 gives frame 4,
            // while 5 or -6 raise IndexError, which also ends a for loop over the Frames.
            const long count = long(f.results.size());
            if (k < -count || k >= count) throw py::index_error("frame " + std::to_string(k) + " of " +
                                                                std::to_string(count));
            // The frame's Result is copied with the shared residue numbers into a PyResult of its
            // own, which analyse() also returns.
            auto one = std::make_shared<PyResult>();
            one->result = f.results[std::size_t(k < 0 ? k + count : k)];
            one->residues = f.residues;
            return one;
        })
        .def_property_readonly("fit", [](const PyFrames& f) {
            return varnholt::name(f.fit);
        })
        .def_property_readonly("residues", [](const PyFrames& f) {
            // No base object is given, so pybind11 copies the numbers into a new array.
            return py::array_t<std::int32_t>(py::ssize_t(f.residues.size()), f.residues.data());
        })
        .def_property_readonly("thickness", [](const PyFrames& f) {
            return perFrame<float>(f, [](const varnholt::Result& r) { return r.thickness; });
        }, "(F,) float32: inf for a frame in which no atom has a radius")
        .def_property_readonly("thickness_atom", [](const PyFrames& f) {
            return perFrame<std::int32_t>(f, [](const varnholt::Result& r) { return r.thicknessAtom; });
        })
        .def_property_readonly("thickness_combination", [width](const PyFrames& f) {
            py::array_t<std::int32_t> out({py::ssize_t(f.results.size()), width(f)});
            for (std::size_t k = 0; k < f.results.size(); ++k)
                for (py::ssize_t c = 0; c < width(f); ++c) {
                    const varnholt::Result& r = f.results[k];
                    // A thicknessAtom of 0 marks a frame without a thickness and fills its row
                    // with zeros; any other value is looked up through combinationOf.
                    out.mutable_at(k, c) = r.thicknessAtom == 0 ? 0 : r.combinationOf(r.thicknessAtom)[c];
                }
            return out;
        }, "(F, width) positions; zeros for a frame without a thickness")
        .def_property_readonly("local_radius", [atoms](const PyFrames& f) {
            // (F, N) float32, one row per frame.
            return stacked<float>(f, [](const varnholt::Result& r) -> const auto& { return r.localRadius; }, {atoms(f)});
        })
        .def_property_readonly("global_radius", [atoms](const PyFrames& f) {
            return stacked<float>(f, [](const varnholt::Result& r) -> const auto& { return r.globalRadius; },
                                  {atoms(f)});
        })
        .def_property_readonly("f_ratio", [atoms](const PyFrames& f) {
            return stacked<float>(f, [](const varnholt::Result& r) -> const auto& { return r.fRatio; }, {atoms(f)});
        })
        .def_property_readonly("global_ratio", [atoms](const PyFrames& f) {
            return stacked<float>(f, [](const varnholt::Result& r) -> const auto& { return r.globalRatio; }, {atoms(f)});
        })
        .def_property_readonly("global_combination", [atoms, width](const PyFrames& f) {
            // (F, N, width): each atom's global combination, frame by frame.
            return stacked<std::int32_t>(
                f, [](const varnholt::Result& r) -> const auto& { return r.globalCombination; }, {atoms(f), width(f)});
        })
        .def_property_readonly("memory_radii", [atoms, memory](const PyFrames& f) {
            // (F, N, memory), with the memory depth of the first frame.
            return stacked<float>(f, [](const varnholt::Result& r) -> const auto& { return r.memoryRadii; },
                                  {atoms(f), memory(f)});
        })
        .def_property_readonly("memory_combinations", [atoms, memory, width](const PyFrames& f) {
            return stacked<std::int32_t>(
                f, [](const varnholt::Result& r) -> const auto& { return r.memoryCombinations; },
                {atoms(f), memory(f), width(f)});
        })
        .def_property_readonly("histogram", [](const PyFrames& f) {
            // Each row has HISTOGRAMBINS bins. A frame without a histogram gets a row of zeros so
            // that later rows stay at their frame; has_histogram tells such a row from a histogram
            // whose counts are all zero.
            py::array_t<std::int64_t> out({py::ssize_t(f.results.size()), py::ssize_t(varnholt::HISTOGRAMBINS)});
            std::int64_t* to = out.mutable_data();
            for (const varnholt::Result& r : f.results) {
                if (r.histogram)
                    to = std::copy(r.histogram->begin(), r.histogram->end(), to);
                else
                    to = std::fill_n(to, varnholt::HISTOGRAMBINS, std::int64_t(0));
            }
            return out;
        }, "(F, 200) int64; zeros for a frame without a thickness (has_histogram says which)")
        .def_property_readonly("has_histogram", [](const PyFrames& f) {
            return perFrame<bool>(f, [](const varnholt::Result& r) { return r.histogram.has_value(); });
        })
        .def_property_readonly("combinations", [](const PyFrames& f) {
            // A single number, not one per frame, taken from the first frame because every frame
            // has the same chain and fit.
            return f.results.empty() ? std::int64_t(0) : f.results.front().counts.combinations;
        })
        .def_property_readonly("degenerate", [](const PyFrames& f) {
            return perFrame<std::int64_t>(f, [](const varnholt::Result& r) { return r.counts.degenerate; });
        })
        .def_property_readonly("skipped", [](const PyFrames& f) {
            return perFrame<std::int64_t>(f, [](const varnholt::Result& r) { return r.counts.skipped; });
        })
        .def("__repr__", [](const PyFrames& f) {
            return "<varnholt.Frames " + std::string(varnholt::name(f.fit)) + ", " +
                   std::to_string(f.results.size()) + " frames of " + std::to_string(f.residues.size()) + " atoms>";
        });

    // Registered through defAnalysis, so fit and threads are checked and turned into Fit and
    // Options before this lambda runs.
    defAnalysis(
        m, "analyse_frames",
        [](const py::object& coords, varnholt::Fit f, varnholt::Options options, const py::object& residues,
           const py::object& progress) {
            const py::array asArray = py::array::ensure(coords);
            // Three axes, a last axis of 3 and at least one frame; input that cannot become an
            // array is reported as "not that".
            if (!asArray || asArray.ndim() != 3 || asArray.shape(2) != 3 || asArray.shape(0) < 1)
                throw py::value_error("coords must have shape (F, N, 3) with at least one frame, not " +
                                      (asArray ? std::string(py::str(asArray.attr("shape"))) : std::string("that")));
            const py::ssize_t count = asArray.shape(0), n = asArray.shape(1);
            // The chain (residue numbers) from the first frame, checked as analyse() checks it.
            varnholt::Chain chain = chainOf(asArray[py::int_(0)], residues);
            // All frames in one flat buffer, atom a of frame k at k*n + a: with n = 100, atom 5 of
            // frame 2 is at 205.
            std::vector<std::array<float, 3>> xyz(std::size_t(count * n));
            for (py::ssize_t k = 0; k < count; ++k) {
                // Later frames go through chainOf as well, so their values are rounded to float
                // exactly as analyse() rounds them; frame 0 reuses the chain already built.
                const varnholt::Chain frame = k == 0 ? chain : chainOf(asArray[py::int_(k)], py::none());
                // The first bad coordinate raises ValueError naming its frame before any analysis
                // starts.
                checkCoordinates(frame, f, long(k));
                for (py::ssize_t a = 0; a < n; ++a) xyz[std::size_t(k * n + a)] = frame.atoms[a].coords;
            }
            auto out = std::make_shared<PyFrames>();
            out->fit = f;
            for (const varnholt::Atom& a : chain.atoms) out->residues.push_back(a.residue);
            options.checkCoordinates = false;  // checked above, frame by frame, to name the frame
            // The threshold for a brief run sees the work of all frames: 10 frames of 500,000
            // combinations each make 5,000,000, so progress calls are made even without a
            // callback.
            withPythonProgress(progress, options,
                               varnholt::combinationsOf(int(chain.atoms.size()), f) * std::int64_t(count),
                               [&] { out->results = varnholt::analyseFrames(chain, xyz, f, options); });
            return out;
        },
        R"(The circle or sphere analysis of every frame of a trajectory of one chain.

coords: array of shape (F, N, 3): F frames of the chain's N atoms, in
Angstrom, each value stored as a 32-bit float as analyse() stores it.
fit, threads, residues, progress: as for analyse(); progress sees the share
of all frames.

Small chains are analysed a frame per thread, large ones frame after frame
on all threads. Returns a Frames object: stacked arrays (thickness (F,),
global_radius (F, N), ...), and frames[f], the Result of frame f, equal to
analyse(coords[f]).)");
}

}  // namespace bindings
