// Pieces to bytes and back: every field in order, arrays with their lengths.
#include "engine/piece_codec.hpp"

#include <cstring>
#include <stdexcept>
#include <type_traits>

namespace varnholt::engine {

namespace {

// Writes each value as its raw bytes, in the machine's own byte order, onto one growing string. An
// array goes as a 64-bit element count followed by its elements, so that Reader can check the
// length and size the vector before copying.
class Writer {
public:
    template <class T>
    void value(const T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        bytes_.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    template <class T>
    void array(const std::vector<T>& v) {
        value(std::uint64_t(v.size()));
        if (!v.empty()) bytes_.append(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T));
    }
    std::string take() { return std::move(bytes_); }

private:
    std::string bytes_;
};

// Consumes the bytes from the front of a view. Every read first checks that enough bytes remain
// and throws std::invalid_argument otherwise, so a piece cut short is refused rather than read
// past its end.
class Reader {
public:
    explicit Reader(std::string_view bytes) : rest_(bytes) {}
    template <class T>
    void value(T& v) {
        need(sizeof v);
        std::memcpy(&v, rest_.data(), sizeof v);
        rest_.remove_prefix(sizeof v);
    }
    // An array whose length must be `expected` (any when negative).
    template <class T>
    void array(std::vector<T>& v, std::int64_t expected = -1) {
        std::uint64_t size = 0;
        value(size);
        if (expected >= 0 && size != std::uint64_t(expected)) throw std::invalid_argument("a piece of another chain");
        // The length is checked against the bytes left before the vector is resized, so a count
        // larger than the bytes that follow is refused without allocating.
        need(size * sizeof(T));
        v.resize(size);
        if (size) std::memcpy(v.data(), rest_.data(), size * sizeof(T));
        rest_.remove_prefix(size * sizeof(T));
    }
    // Called after the last field. Leftover bytes mean the layout differs from the one expected,
    // even where every field before them parsed.
    void end() const {
        if (!rest_.empty()) throw std::invalid_argument("bytes after the piece");
    }

private:
    void need(std::uint64_t count) const {
        if (count > rest_.size()) throw std::invalid_argument("a piece cut short");
    }
    std::string_view rest_;
};

template <int W>
void writeRecords(Writer& w, const PieceRecords<W>& p) {
    w.array(p.memory.radii);
    w.array(p.memory.combos);
    w.value(p.tally.counts);
    w.array(p.tally.kept.all());
    w.value(p.irregular);
    w.value(p.keptOverflow);
    w.value(p.degenerate);
}

template <int W>
void readRecords(Reader& r, PieceRecords<W>& p, int n, int memory) {
    // The lengths follow from n, memory and W. For example, n = 100, memory = 4 and W = 3 expect
    // 400 radii and 1200 combination entries; a piece of a chain of another size throws here.
    r.array(p.memory.radii, std::int64_t(n) * memory);
    r.array(p.memory.combos, std::int64_t(n) * memory * W);
    // The cached last entries are not in the bytes, so they are rebuilt from the radii just read
    // before offer or mergeLater use them.
    p.memory.refreshLastEntries();
    r.value(p.tally.counts);
    std::vector<float> kept;
    // The kept values have no expected length: any count is accepted.
    r.array(kept);
    p.tally.kept.assign(kept);
    r.value(p.irregular);
    r.value(p.keptOverflow);
    r.value(p.degenerate);
}

template <int W>
void writeMinima(Writer& w, const RunningMinima<W>& m) {
    w.array(m.value);
    w.array(m.combo);
    w.array(m.emptied);
}

template <int W>
void readMinima(Reader& r, RunningMinima<W>& m, int n) {
    r.array(m.value, n);
    r.array(m.combo, std::int64_t(n) * W);
    r.array(m.emptied, n);
}

}  // namespace

// The order of fields here must match decodeCirclePiece step by step: records, then the separated
// and mixed minima, then the problems.
std::string encodePiece(const CirclePiece& piece) {
    Writer w;
    writeRecords(w, piece);
    writeMinima(w, piece.separated);
    writeMinima(w, piece.mixed);
    w.array(piece.problems.first);
    w.value(piece.problems.count);
    // Written as 64 bits, so the field's width does not depend on the size of std::size_t.
    w.value(std::uint64_t(piece.problems.kept));
    return w.take();
}

std::string encodePiece(const SpherePiece& piece) {
    Writer w;
    writeRecords(w, piece);
    writeMinima(w, piece.nonlocal);
    w.value(piece.pruned);
    w.value(piece.skippedByBlock);
    w.array(piece.skippedSince);
    w.array(piece.lastDegenerate);
    w.array(piece.replayMemory);
    return w.take();
}

CirclePiece decodeCirclePiece(std::string_view bytes, int n, int memory) {
    CirclePiece piece(n, memory);
    Reader r(bytes);
    readRecords(r, piece, n, memory);
    readMinima(r, piece.separated, n);
    readMinima(r, piece.mixed, n);
    r.array(piece.problems.first);
    r.value(piece.problems.count);
    std::uint64_t kept = 0;
    r.value(kept);
    piece.problems.kept = std::size_t(kept);
    r.end();
    return piece;
}

SpherePiece decodeSpherePiece(std::string_view bytes, int n, int memory) {
    SpherePiece piece(n, memory);
    Reader r(bytes);
    readRecords(r, piece, n, memory);
    readMinima(r, piece.nonlocal, n);
    r.value(piece.pruned);
    r.value(piece.skippedByBlock);
    // skippedSince holds n + MAXLANES entries, not n.
    r.array(piece.skippedSince, std::int64_t(n) + MAXLANES);
    r.array(piece.lastDegenerate, n);
    r.array(piece.replayMemory, n);
    r.end();
    return piece;
}

}  // namespace varnholt::engine
