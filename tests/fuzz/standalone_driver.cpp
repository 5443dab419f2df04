// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A stand-in for libFuzzer where the compiler has none (GCC): replays the seed corpus, then
// feeds random and mutated inputs for a bounded number of runs or seconds. Same entry point, so
// every fuzz target also runs as a quick smoke test in the ordinary build.
//
//   target [--runs=N] [--seconds=S] [--seed=K] [FILE_OR_DIR ...]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using Bytes = std::vector<std::uint8_t>;

void Run(const Bytes& input) {
  LLVMFuzzerTestOneInput(input.data(), input.size());
}

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Bytes Mutate(Bytes input, std::mt19937_64& random) {
  std::uniform_int_distribution<int> byte(0, 255);
  const int edits = 1 + static_cast<int>(random() % 8);
  for (int i = 0; i < edits; ++i) {
    switch (random() % 4) {
      case 0:  // insert
        input.insert(input.begin() + static_cast<std::ptrdiff_t>(random() % (input.size() + 1)),
                     static_cast<std::uint8_t>(byte(random)));
        break;
      case 1:  // erase
        if (!input.empty()) {
          input.erase(input.begin() + static_cast<std::ptrdiff_t>(random() % input.size()));
        }
        break;
      default:  // overwrite
        if (!input.empty())
          input[random() % input.size()] = static_cast<std::uint8_t>(byte(random));
        break;
    }
  }
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  long long runs = -1;
  double seconds = 5.0;
  std::uint64_t seed = 1;
  std::vector<Bytes> corpus;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--runs=")) {
      runs = std::atoll(argv[i] + 7);
    } else if (arg.starts_with("--seconds=")) {
      seconds = std::atof(argv[i] + 10);
    } else if (arg.starts_with("--seed=")) {
      seed = std::strtoull(argv[i] + 7, nullptr, 10);
    } else if (std::filesystem::is_directory(arg)) {
      for (const auto& entry : std::filesystem::directory_iterator(arg)) {
        if (entry.is_regular_file()) corpus.push_back(ReadFile(entry.path()));
      }
    } else {
      corpus.push_back(ReadFile(std::filesystem::path(arg)));
    }
  }

  for (const Bytes& input : corpus) Run(input);
  Run({});

  std::mt19937_64 random(seed);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  long long done = 0;
  while (runs < 0 ? std::chrono::steady_clock::now() < deadline : done < runs) {
    Bytes input;
    if (!corpus.empty() && random() % 4 != 0) {
      input = Mutate(corpus[random() % corpus.size()], random);
    } else {
      input.resize(random() % 256);
      for (auto& b : input) b = static_cast<std::uint8_t>(random());
    }
    Run(input);
    ++done;
  }
  std::printf("%lld corpus inputs and %lld generated inputs ran clean\n",
              static_cast<long long>(corpus.size()), done);
  return 0;
}
