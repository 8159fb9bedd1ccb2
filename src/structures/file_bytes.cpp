// Reading a structure file's bytes, and inflating gzip data member by member
// with zlib, so that no fault of the compressed data goes unnoticed (zlib's
// gzread takes a truncated file for a short one and skips trailing bytes).
#include "structures/file_bytes.hpp"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <iterator>

#include "varnholt/structure_file.hpp"

namespace varnholt::structures {

namespace {

bool gzipAt(const std::string& bytes, std::size_t at) {
    return bytes.size() >= at + 2 && static_cast<unsigned char>(bytes[at]) == 0x1f &&
           static_cast<unsigned char>(bytes[at + 1]) == 0x8b;
}

// Ends zlib's state on every way out.
struct Inflater {
    z_stream stream{};
    Inflater() {
        if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) throw StructureError("cannot start the gzip decoder");
    }
    ~Inflater() { inflateEnd(&stream); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
};

}  // namespace

std::string inflatedWhole(const std::string& compressed) {
    Inflater z;
    std::string out;
    char buffer[1 << 16];
    std::size_t at = 0;  // where the member in hand starts
    for (int member = 1;; ++member) {
        // One member: from `at` to its end, which inflate finds.
        std::size_t fed = at;
        int rc = Z_OK;
        while (rc != Z_STREAM_END) {
            if (z.stream.avail_in == 0 && fed < compressed.size()) {
                const std::size_t chunk = std::min<std::size_t>(compressed.size() - fed, UINT_MAX);
                z.stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data() + fed));
                z.stream.avail_in = static_cast<uInt>(chunk);
                fed += chunk;
            }
            z.stream.next_out = reinterpret_cast<Bytef*>(buffer);
            z.stream.avail_out = sizeof buffer;
            rc = inflate(&z.stream, Z_NO_FLUSH);
            out.append(buffer, sizeof buffer - z.stream.avail_out);
            if (rc == Z_STREAM_END || rc == Z_OK) continue;
            if (rc == Z_BUF_ERROR && z.stream.avail_in == 0 && fed == compressed.size())
                throw StructureError("the gzip data ends inside member " + std::to_string(member) +
                                     ": the file is truncated");
            if (rc == Z_BUF_ERROR) continue;  // the output buffer was full: go on
            throw StructureError("corrupt gzip data in member " + std::to_string(member) + " (" +
                                 (z.stream.msg != nullptr ? z.stream.msg : "zlib error " + std::to_string(rc)) + ")");
        }
        at = fed - z.stream.avail_in;  // just past the member
        if (at == compressed.size()) return out;
        if (!gzipAt(compressed, at))
            throw StructureError(std::to_string(compressed.size() - at) + " bytes after the gzip data that are not gzip data");
        inflateReset(&z.stream);
        z.stream.avail_in = 0;
    }
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw StructureError("cannot open the file");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw StructureError("cannot read the file");
    return gzipAt(bytes, 0) ? inflatedWhole(bytes) : bytes;
}

}  // namespace varnholt::structures
