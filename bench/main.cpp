// Runs the benchmarks and prints one tab-separated row per figure (see bench_util.h);
// scripts/bench.sh builds this, starts the display and the Wine prefix, and makes the table.
//
// Usage: dorvane_bench DORVANE.EXE IDLE_WINDOW.EXE RUNS_FOLDER [check|start|save|exit|scale|idle
// ...] With no names, every benchmark runs. Paths may be Unix paths; Wine's Z: drive reaches them.
#include <cstdio>
#include <exception>
#include <set>
#include <string>

#include "bench_util.h"
#include "driver.h"
#include "in_process.h"
#include "program_runs.h"
#include "soak_bench.h"

int main(int argc, char** argv) {
  using namespace dorvane;
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: dorvane_bench DORVANE.EXE IDLE_WINDOW.EXE RUNS_FOLDER "
                 "[check|start|save|exit|scale|idle|soak ...]\n");
    return 2;
  }
  bench::ProgramBenchArgs args;
  args.exe = e2e::WindowsPath(argv[1]);
  args.idleExe = e2e::WindowsPath(argv[2]);
  args.runs = e2e::WindowsPath(argv[3]);
  std::set<std::string> chosen(argv + 4, argv + argc);
  auto wanted = [&](const char* name) { return chosen.empty() || chosen.count(name) > 0; };

  int failures = 0;
  auto run = [&](const char* name, auto&& body) {
    if (!wanted(name)) return;
    try {
      body();
    } catch (const std::exception& e) {
      // A benchmark that cannot run says so and the others still run.
      std::printf("ERROR\t%s: %s\n", name, e.what());
      std::fflush(stdout);
      ++failures;
    }
  };
  run("check", [&] {
    e2e::ScenarioFolder folder(args.runs, "check");
    bench::CheckPassBench(e2e::ToAnsi(folder.Dir()) + "\\", 16);
  });
  run("start", [&] { bench::StartBench(args); });
  run("save", [&] {
    e2e::ScenarioFolder folder(args.runs, "save");
    bench::SaveBench(e2e::ToUtf8(folder.Dir()) + "\\", args.logLines, 15);
  });
  run("exit", [&] { bench::ExitBench(args); });
  run("scale", [&] { bench::ScaleBench(args); });
  run("idle", [&] { bench::IdleBench(args); });
  // Long (minutes on x86-64, much longer emulated): run only when asked for by name.
  if (chosen.count("soak")) run("soak", [&] { bench::SoakBench(args, 100000); });
  return failures == 0 ? 0 : 1;
}
