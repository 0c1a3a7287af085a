// What the save loop writes: each generation of each file has its own content, different in
// length and in every line, so a file can be checked for being exactly one whole generation.
#pragma once

#include <string>

namespace dorvane::test {

inline std::string SavedGeneration(const std::string& file, unsigned generation) {
  // Lengths from about 60 KB to 250 KB: a save spans several system writes and a kill can
  // land inside one.
  const unsigned lines = 1000 + (generation % 5) * 800;
  std::string bytes;
  for (unsigned i = 0; i < lines; ++i) {
    bytes +=
        file + " generation " + std::to_string(generation) + " line " + std::to_string(i) + "\r\n";
  }
  return bytes;
}

// The generation a file's first line names, or -1 when it names none.
inline long GenerationOf(const std::string& file, const std::string& bytes) {
  const std::string head = file + " generation ";
  if (bytes.compare(0, head.size(), head) != 0) return -1;
  const auto end = bytes.find(' ', head.size());
  if (end == std::string::npos || end == head.size()) return -1;
  long generation = 0;
  for (auto i = head.size(); i < end; ++i) {
    if (bytes[i] < '0' || bytes[i] > '9' || generation > 100000000) return -1;
    generation = generation * 10 + (bytes[i] - '0');
  }
  return generation;
}

// What the save loop tells the test of its saves, in a section of memory the test makes under
// SaveLoopStateName(EVENT) before it starts the loop: after a kill it says whether a save was
// under way, of which file and generation, and which generation each file last got whole.
struct SaveLoopState {
  volatile long saving;      // the index of the file being saved, -1 between saves
  volatile long generation;  // the generation being saved
  volatile long saved[2];    // per file, the last generation saved whole; -1 before the first
};

inline std::string SaveLoopStateName(const std::string& event) { return event + ".state"; }

// A generation of several MiB, so that a save in place spans several system writes of 1 MiB
// and a kill can land between them: the generation's lines, over and over.
inline std::string LongGeneration(const std::string& file, unsigned generation) {
  const std::string one = SavedGeneration(file, generation);
  std::string bytes;
  bytes.reserve(one.size() * 24);
  for (int i = 0; i < 24; ++i) bytes += one;
  return bytes;
}

// The lines a save of the log adds after the file's own, generation by generation: a few
// lines, each naming its generation.
inline std::string AddedLines(unsigned generation) {
  std::string bytes;
  for (unsigned i = 0; i < 40; ++i) {
    bytes +=
        "LogList.dat added " + std::to_string(generation) + " line " + std::to_string(i) + "\r\n";
  }
  return bytes;
}

}  // namespace dorvane::test
