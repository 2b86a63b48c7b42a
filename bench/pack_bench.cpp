// Throughput of the PACK codec on 16 MiB of mixed data, in MB/s of original
// data, with the packed size as a counter. Run by hand, never by ctest:
//   build/bin/pack_bench
// With --write-data FILE it writes the data set instead (for the comparison
// script, bench/compare.sh).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "bench/bench_data.h"
#include "pack/lzw.h"

#ifdef PACK_BENCH_ZLIB
#include <zlib.h>
#endif

namespace {

// 16,777,216 bytes, about 256 stretches of 64 KiB, so the 20-stretch mix of MixedData repeats some
// twelve times.
constexpr size_t kDataSize = 16 << 20;

// Built on the first call and kept, so every benchmark and --write-data work on the same bytes.
// The benchmarks call it before their timed loops, which keeps the generation out of the
// measurement.
const std::vector<uint8_t>& Data() {
  static const std::vector<uint8_t> data = pack::bench::MixedData(kDataSize);
  return data;
}

const std::vector<uint8_t>& Packed() {
  static const std::vector<uint8_t> packed = pack::LzwEncode(Data());
  return packed;
}

void BM_Encode(benchmark::State& state) {
  const auto& data = Data();
  size_t packedSize = 0;
  pack::EncodeStats stats;
  for (auto _ : state) {
    std::vector<uint8_t> packed = pack::LzwEncode(data, &stats);
    packedSize = packed.size();
    benchmark::DoNotOptimize(packed.data());
  }
  // Counts original bytes, as BM_Decode does too, so both rates can be compared directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  state.counters["packed_bytes"] = static_cast<double>(packedSize);
  state.counters["ratio_pct"] = 100.0 * static_cast<double>(packedSize) / static_cast<double>(data.size());
  state.counters["backoffs"] = static_cast<double>(stats.backoffs);
}

void BM_Decode(benchmark::State& state) {
  const auto& packed = Packed();
  std::vector<uint8_t> out;
  for (auto _ : state) {
    pack::LzwDecode(packed, out, Data().size());
    benchmark::DoNotOptimize(out.data());
  }
  // Compared once after the loop, so the check costs no measured time; it covers the output of the
  // last iteration.
  if (out != Data()) state.SkipWithError("decoded data differs");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().size()));
}

BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond)->MinTime(2.0);

#ifdef PACK_BENCH_ZLIB
// The same data through zlib at gzip's default level, in the same process,
// for a comparison without process start and file writing.
std::vector<uint8_t> Deflate6() {
  const auto& data = Data();
  // compressBound gives the largest size the packed data can need. compress2 takes size as the
  // capacity and returns the real length in it, to which the vector is then cut. A failure returns
  // an empty vector.
  uLongf size = compressBound(data.size());
  std::vector<uint8_t> packed(size);
  if (compress2(packed.data(), &size, data.data(), data.size(), 6) != Z_OK) return {};
  packed.resize(size);
  return packed;
}

// The time includes allocating and zero-filling the output buffer, which Deflate6 does anew on
// each call.
void BM_ZlibDeflate6(benchmark::State& state) {
  size_t packedSize = 0;
  for (auto _ : state) {
    std::vector<uint8_t> packed = Deflate6();
    packedSize = packed.size();
    benchmark::DoNotOptimize(packed.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().size()));
  state.counters["packed_bytes"] = static_cast<double>(packedSize);
  state.counters["ratio_pct"] = 100.0 * static_cast<double>(packedSize) / static_cast<double>(Data().size());
}

void BM_ZlibInflate(benchmark::State& state) {
  // Static because the library may call this function several times while it settles the iteration
  // count; the data is packed only once.
  static const std::vector<uint8_t> packed = Deflate6();
  std::vector<uint8_t> out(Data().size());
  for (auto _ : state) {
    // Set again on each pass, since uncompress overwrites it with the length it produced. An empty
    // input from a failed Deflate6 makes uncompress fail and ends the run with the error.
    uLongf size = out.size();
    if (uncompress(out.data(), &size, packed.data(), packed.size()) != Z_OK) {
      state.SkipWithError("inflate failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().size()));
}

BENCHMARK(BM_ZlibDeflate6)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond)->MinTime(2.0);
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--write-data") == 0) {
    const auto& data = Data();
    std::FILE* f = std::fopen(argv[2], "wb");
    // The close is checked as well, because buffered bytes may reach the disk only then and fail
    // there.
    if (!f || std::fwrite(data.data(), 1, data.size(), f) != data.size() || std::fclose(f) != 0) {
      std::fprintf(stderr, "pack_bench: cannot write %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  // Initialize takes the library's own options out of argv; whatever is left is unknown and ends
  // the program with 1.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
