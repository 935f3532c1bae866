// What quorvel.exe adds to a run, measured against the floor of one extra
// process start. In one process it launches, turn after turn, (a) the
// stand-in runtime directly with "-m quorvel" and two arguments, (b) the
// same through quorvel.exe and (c) through the reference launcher, the least
// a launcher can be. Taking turns a b c a b c means that whatever else the
// machine does meanwhile hits all three alike. The figure is the launcher's
// overhead over the reference's, (b - a) / (c - a), the median over turns;
// it ends with 1 when that passes 1.10 over at least the default 100 turns.
//
//   launch_bench DELIVERY [TURNS_PER_ROUND [ROUNDS]]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "delivery.hpp"

namespace test_support = quorvel::test_support;

namespace {

constexpr int kKinds = 3;
constexpr int kDefaultTurnsPerRound = 20;
constexpr int kDefaultRounds = 5;
// Under Wine one start in a few takes some 30 ms longer, enough on its own to
// carry the median of a handful of turns past the bound; a run shorter than
// the default shows its ratio without judging it.
constexpr std::size_t kTurnsToJudge = kDefaultTurnsPerRound * kDefaultRounds;
const char* const kKindNames[kKinds] = {"a  runtime directly", "b  quorvel.exe", "c  reference launcher"};

double now_ms() {
  static const double ticks_per_ms = [] {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(frequency.QuadPart) / 1000.0;
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / ticks_per_ms;
}

// One launch from CreateProcessW to the end of the wait; negative when the
// program could not be started or did not end with 0.
double timed_launch(const std::wstring& program, const std::wstring& command_line) {
  const double begin = now_ms();
  const test_support::Started started = test_support::start(program, command_line);
  if (started.process == nullptr) {
    std::fprintf(stderr, "cannot start %ls: system error %lu\n", program.c_str(), started.error);
    return -1;
  }
  const DWORD code = test_support::finish(started.process);
  const double elapsed = now_ms() - begin;
  if (code != 0) {
    std::fprintf(stderr, "%ls ended with %lu\n", program.c_str(), code);
    return -1;
  }
  return elapsed;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool read_file(const std::wstring& path, std::string& bytes) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  bool ok = GetFileSizeEx(file, &size) != 0;
  if (ok) {
    bytes.resize(static_cast<std::size_t>(size.QuadPart));
    DWORD got = 0;
    ok = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) &&
         got == bytes.size();
  }
  CloseHandle(file);
  return ok;
}

// The DLL names of a PE32+ file's import table, read from the file itself.
std::vector<std::string> imports_of(const std::string& image) {
  std::vector<std::string> names;
  auto at = [&](std::size_t offset, std::size_t size) {
    return offset + size <= image.size() ? image.data() + offset : nullptr;
  };
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(at(0, sizeof(IMAGE_DOS_HEADER)));
  if (dos == nullptr) return names;
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(
      at(static_cast<std::size_t>(dos->e_lfanew), sizeof(IMAGE_NT_HEADERS64)));
  if (nt == nullptr) return names;
  const auto* sections = reinterpret_cast<const IMAGE_SECTION_HEADER*>(
      at(static_cast<std::size_t>(dos->e_lfanew) + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
             nt->FileHeader.SizeOfOptionalHeader,
         nt->FileHeader.NumberOfSections * sizeof(IMAGE_SECTION_HEADER)));
  if (sections == nullptr) return names;
  auto file_offset = [&](DWORD rva) -> std::size_t {
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
      const IMAGE_SECTION_HEADER& s = sections[i];
      if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.SizeOfRawData) {
        return rva - s.VirtualAddress + s.PointerToRawData;
      }
    }
    return image.size();
  };
  const DWORD table = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
  for (std::size_t entry = file_offset(table);; entry += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
    const auto* descriptor =
        reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(at(entry, sizeof(IMAGE_IMPORT_DESCRIPTOR)));
    if (descriptor == nullptr || descriptor->Name == 0) break;
    const std::size_t name = file_offset(descriptor->Name);
    if (name >= image.size()) break;
    names.emplace_back(image.c_str() + name);
  }
  return names;
}

void print_footprint(const std::wstring& launcher) {
  std::string image;
  if (!read_file(launcher, image)) {
    std::printf("quorvel.exe: cannot be read\n");
    return;
  }
  std::printf("quorvel.exe: %zu bytes (%.1f KiB), imports:", image.size(), image.size() / 1024.0);
  for (const std::string& name : imports_of(image)) std::printf(" %s", name.c_str());
  std::printf("\n");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: launch_bench DELIVERY [TURNS_PER_ROUND [ROUNDS]]\n");
    return 2;
  }
  const test_support::Delivery delivery(argv[1]);
  const int turns_per_round = argc > 2 ? _wtoi(argv[2]) : kDefaultTurnsPerRound;
  const int rounds = argc > 3 ? _wtoi(argv[3]) : kDefaultRounds;
  // The stand-in ends with 0 and writes no report unless asked to.
  SetEnvironmentVariableW(L"STANDIN_EXIT", nullptr);
  SetEnvironmentVariableW(L"STANDIN_REPORT", nullptr);

  const std::wstring arguments = L" alpha beta";
  const std::wstring programs[kKinds] = {delivery.runtime, delivery.launcher, delivery.reference};
  const std::wstring command_lines[kKinds] = {
      test_support::quoted(delivery.runtime) + L" -m quorvel" + arguments,
      test_support::quoted(delivery.launcher) + arguments,
      test_support::quoted(delivery.reference) + arguments};

  // One turn that is not counted, so that every file is in the cache.
  for (int kind = 0; kind < kKinds; ++kind) {
    if (timed_launch(programs[kind], command_lines[kind]) < 0) return 1;
  }

  std::vector<double> times[kKinds];
  std::vector<double> ratios;
  int failed = 0;
  std::printf("%d rounds of %d turns, each turn a b c\n", rounds, turns_per_round);
  for (int round = 0; round < rounds; ++round) {
    std::vector<double> round_ratios;
    for (int turn = 0; turn < turns_per_round; ++turn) {
      double t[kKinds];
      bool ok = true;
      for (int kind = 0; kind < kKinds; ++kind) {
        t[kind] = timed_launch(programs[kind], command_lines[kind]);
        ok = ok && t[kind] >= 0;
      }
      if (!ok) {
        // A start that Wine fails now and then; the turn is taken again.
        if (++failed > 3) return 1;
        --turn;
        continue;
      }
      for (int kind = 0; kind < kKinds; ++kind) times[kind].push_back(t[kind]);
      round_ratios.push_back((t[1] - t[0]) / (t[2] - t[0]));
    }
    std::printf("  round %d: overhead ratio %.3f (median over its turns)\n", round + 1,
                median(round_ratios));
    ratios.insert(ratios.end(), round_ratios.begin(), round_ratios.end());
  }

  std::printf("\nper launch, ms          min     median        max\n");
  for (int kind = 0; kind < kKinds; ++kind) {
    const auto [low, high] = std::minmax_element(times[kind].begin(), times[kind].end());
    std::printf("%-22s %7.2f %10.2f %10.2f\n", kKindNames[kind], *low, median(times[kind]), *high);
  }
  const double ratio = median(ratios);
  std::printf("\noverhead ratio (b - a) / (c - a), median over %zu turns: %.3f (target 1.10 or less)\n",
              ratios.size(), ratio);
  // Under Wine a single start now and then takes some 30 ms longer, which
  // makes single turns noisy; the same ratio from the medians and from the
  // minimums of each kind tells whether the figure above can be trusted.
  double medians[kKinds];
  double minimums[kKinds];
  for (int kind = 0; kind < kKinds; ++kind) {
    medians[kind] = median(times[kind]);
    minimums[kind] = *std::min_element(times[kind].begin(), times[kind].end());
  }
  std::printf("  the same from the medians of each kind: %.3f, from their minimums: %.3f\n",
              (medians[1] - medians[0]) / (medians[2] - medians[0]),
              (minimums[1] - minimums[0]) / (minimums[2] - minimums[0]));
  print_footprint(delivery.launcher);
  if (ratios.size() < kTurnsToJudge) {
    std::printf("too few turns to judge the ratio: %zu or more are\n", kTurnsToJudge);
    return 0;
  }
  if (ratio > 1.10) {
    std::printf("above the target\n");
    return 1;
  }
  return 0;
}
