// Runs a fuzz target's entry point once over every seed, without libFuzzer: the seed corpora are
// replayed by `make test`, so a target that stops building or a seed that crashes shows there.
//
//   TARGET_replay [--ext=.json] FILE_OR_FOLDER...
// Folders are read recursively (only names ending in --ext when given, which applies to the
// arguments after it). Exit 0 when every seed ran; 1 when none was found or one could not be read.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::filesystem::path> seeds;
    std::string ext;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--ext=", 0) == 0) {
            ext = arg.substr(6);
            continue;
        }
        std::error_code ec;
        if (std::filesystem::is_directory(arg, ec)) {
            std::vector<std::filesystem::path> found;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(arg, ec))
                if (entry.is_regular_file() && (ext.empty() || entry.path().extension() == ext)) found.push_back(entry.path());
            std::sort(found.begin(), found.end());
            seeds.insert(seeds.end(), found.begin(), found.end());
        } else if (std::filesystem::is_regular_file(arg, ec)) {
            seeds.emplace_back(arg);
        } else {
            std::fprintf(stderr, "%s: no seed file or folder %s\n", argv[0], arg.c_str());
            return 1;
        }
    }
    if (seeds.empty()) {
        std::fprintf(stderr, "%s: no seeds found\n", argv[0]);
        return 1;
    }
    for (const auto& seed : seeds) {
        std::ifstream in(seed, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) {
            std::fprintf(stderr, "%s: cannot read %s\n", argv[0], seed.c_str());
            return 1;
        }
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("%zu seeds replayed\n", seeds.size());
    return 0;
}
