// The driver of every fuzz target.
//   <program> --seeds DIR       writes the target's seeds into DIR (made anew)
//   <program> PATH...           runs the target once on every file of the
//                               folders (and on the files) given, in name
//                               order, and says how many inputs it ran
// Built for libFuzzer (ZU_FUZZ_LIBFUZZER), a command line with any option
// (-max_total_time=5 ...) goes to libFuzzer's own driver. A crash ends the
// program, so the test that runs the replay fails with the sanitizer's
// report naming the input.
#include "zu_fuzz.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);
#ifdef ZU_FUZZ_LIBFUZZER
extern "C" int LLVMFuzzerRunDriver(int *argc, char ***argv, int (*test)(const uint8_t *, size_t));
#endif

namespace {

namespace fs = std::filesystem;

// Hidden files (the .gitkeep of an empty regression folder) are no inputs.
bool isinput(const fs::path &p) { return fs::is_regular_file(p) && p.filename().string()[0] != '.'; }

bool collect(const char *arg, std::vector<fs::path> *inputs)
{
    fs::path p(arg);
    std::error_code e;
    if (fs::is_directory(p, e)) {
        std::vector<fs::path> found;
        for (const fs::directory_entry &entry : fs::directory_iterator(p, e))
            if (isinput(entry.path())) found.push_back(entry.path());
        std::sort(found.begin(), found.end());
        inputs->insert(inputs->end(), found.begin(), found.end());
        return !e;
    }
    if (isinput(p)) {
        inputs->push_back(p);
        return true;
    }
    return false;
}

int replay(int argc, char **argv)
{
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; i++) {
        if (!collect(argv[i], &inputs)) {
            fprintf(stderr, "%s: no such folder or file: %s\n", argv[0], argv[i]);
            return 2;
        }
    }
    for (const fs::path &p : inputs) {
        std::ifstream in(p, std::ios::binary);
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A copy of exactly the input's size, so that a read past it shows.
        uint8_t *copy = static_cast<uint8_t *>(malloc(data.size() > 0 ? data.size() : 1));
        if (!data.empty()) memcpy(copy, data.data(), data.size());
        LLVMFuzzerTestOneInput(copy, data.size());
        free(copy);
    }
    printf("%s: ran %zu inputs\n", argv[0], inputs.size());
    // A replay that runs nothing tests nothing.
    return inputs.empty() ? 1 : 0;
}

#ifdef ZU_FUZZ_LIBFUZZER
bool hasoption(int argc, char **argv)
{
    for (int i = 1; i < argc; i++)
        if (argv[i][0] == '-') return true;
    return false;
}
#endif

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && strcmp(argv[1], "--seeds") == 0) {
        if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
        std::error_code e;
        fs::remove_all(argv[2], e);
        if (!fs::create_directories(argv[2], e)) {
            fprintf(stderr, "%s: cannot make %s\n", argv[0], argv[2]);
            return 2;
        }
        zu_fuzz_seeds(argv[2]);
        return 0;
    }
#ifdef ZU_FUZZ_LIBFUZZER
    if (hasoption(argc, argv)) return LLVMFuzzerRunDriver(&argc, &argv, LLVMFuzzerTestOneInput);
#endif
    if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
    return replay(argc, argv);
}
