// The CP932 codec on the strings of a data file: identifiers and numbers (ASCII) and Japanese names.
#include <benchmark/benchmark.h>

#include "platform/rtl/Cp932.h"

namespace {

const String kAscii = "N0123456789ABCDEF0123456789ABCDEF";
// Mixes widths: twelve two-byte characters, plus four half-width katakana and a space at one byte
// each, make 29 bytes in CP932.
const String kJapanese = "普通預金ｶﾞｲｶ 売掛金（得意先）";

void BM_EncodeAscii(benchmark::State& State) {
  for (auto _ : State) benchmark::DoNotOptimize(Cp932Encode(kAscii));
  State.SetBytesProcessed(int64_t(State.iterations() * kAscii.size()));
}
BENCHMARK(BM_EncodeAscii);

void BM_DecodeAscii(benchmark::State& State) {
  // ASCII has the same bytes in CP932, so the constant serves as encoded input unconverted.
  for (auto _ : State) benchmark::DoNotOptimize(Cp932Decode(kAscii));
  State.SetBytesProcessed(int64_t(State.iterations() * kAscii.size()));
}
BENCHMARK(BM_DecodeAscii);

void BM_EncodeJapanese(benchmark::State& State) {
  for (auto _ : State) benchmark::DoNotOptimize(Cp932Encode(kJapanese));
  State.SetBytesProcessed(int64_t(State.iterations() * kJapanese.size()));
}
BENCHMARK(BM_EncodeJapanese);

void BM_DecodeJapanese(benchmark::State& State) {
  // Encoded once before the loop, so only decoding is timed.
  const std::string Bytes = Cp932Encode(kJapanese);
  for (auto _ : State) benchmark::DoNotOptimize(Cp932Decode(Bytes));
  // Counts the 29 encoded bytes, whereas BM_EncodeJapanese counts the unencoded string's size;
  // their byte rates have different bases.
  State.SetBytesProcessed(int64_t(State.iterations() * Bytes.size()));
}
BENCHMARK(BM_DecodeJapanese);

}  // namespace
