// What the seed writers share: a corpus is a set of named files, written into a folder or
// checked against the files there.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace corpus {

using Files = std::map<std::string, std::vector<std::uint8_t>>;

inline bool Same(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> have((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
    return in.good() || in.eof() ? have == bytes : false;
}

// Writes the files into `dir`, or with `check` compares them with those there; the count of
// files missing, different or not written, each told on stderr.
inline int Put(const std::string& dir, const Files& files, bool check) {
    int stale = 0;
    for (const auto& [name, bytes] : files) {
        const std::string path = dir + "/" + name;
        if (check) {
            if (!Same(path, bytes)) {
                std::fprintf(stderr, "%s is missing or differs from the generator\n", path.c_str());
                ++stale;
            }
            continue;
        }
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            ++stale;
        }
    }
    return stale;
}

} // namespace corpus
