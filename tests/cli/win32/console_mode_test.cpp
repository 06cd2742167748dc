// The console setup of the live views against consoles that answer as the real ones do: one that takes
// virtual-terminal processing, one that already has it, one that refuses it (a console older than it, which
// answers ERROR_INVALID_PARAMETER) and a handle that is no console. Only a console that draws the sequences
// gets the bar redrawn in place; the others get plain lines, as a pipe does.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cli/progress.h"
#include "cli/win32/console_mode.h"

namespace {

struct FakeConsole {
  bool isConsole = true;
  bool takesVirtualTerminal = true;
  DWORD mode = ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;
  int sets = 0;
};
FakeConsole g_console;

BOOL WINAPI FakeGet(HANDLE, LPDWORD mode) {
  if (!g_console.isConsole) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *mode = g_console.mode;
  return TRUE;
}

BOOL WINAPI FakeSet(HANDLE, DWORD mode) {
  ++g_console.sets;
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 && !g_console.takesVirtualTerminal) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  g_console.mode = mode;
  return TRUE;
}

constexpr cli::ConsoleModeCalls kFake{&FakeGet, &FakeSet};

TEST(ConsoleMode, OnlyAConsoleThatDrawsTheSequencesRedrawsInPlace) {
  const struct {
    const char* name;
    FakeConsole console;
    bool draws;
    int sets;  // SetConsoleMode calls: none where nothing is to be asked
    DWORD modeAfter;
  } cases[] = {
      {"takes the mode", {true, true, ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT}, true, 1,
       ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING},
      {"has it already", {true, false, ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING}, true, 0,
       ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING},
      {"refuses it", {true, false, ENABLE_PROCESSED_OUTPUT}, false, 1, ENABLE_PROCESSED_OUTPUT},
      {"no console", {false, true, 0}, false, 0, 0},
  };
  for (const auto& c : cases) {
    g_console = c.console;
    EXPECT_EQ(cli::TakeVirtualTerminal(reinterpret_cast<HANDLE>(1), kFake), c.draws) << c.name;
    EXPECT_EQ(g_console.sets, c.sets) << c.name;
    EXPECT_EQ(g_console.mode, c.modeAfter) << c.name << ": a refusing console keeps its mode";
  }
}

// What the renderer writes to a console that refused: the lines of a pipe, not one escape in them.
TEST(ConsoleMode, ARefusingConsoleGetsPlainLines) {
  g_console = FakeConsole{true, false, ENABLE_PROCESSED_OUTPUT};
  const bool draws = cli::TakeVirtualTerminal(reinterpret_cast<HANDLE>(1), kFake);
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  {
    cli::ProgressRenderer r(out, draws ? cli::ProgressRenderer::Mode::kTerminal : cli::ProgressRenderer::Mode::kLines,
                            "COM5", 80);
    r.OnStage(update::Stage::kWritingHigh, "high area");
    for (std::uint64_t done = 0; done <= 1000; done += 100) r.OnProgress(done, 1000);
    r.OnStage(update::Stage::kClosing, "");
  }
  std::rewind(out);
  std::string text;
  for (int ch; (ch = std::fgetc(out)) != EOF;) text.push_back(static_cast<char>(ch));
  std::fclose(out);
  EXPECT_EQ(text.find('\033'), std::string::npos) << text;
  EXPECT_EQ(text.find('\r'), std::string::npos) << text;
  EXPECT_NE(text.find("Writing the high area\nWritten 0% (0 of 1000 bytes)\n"), std::string::npos) << text;
}

}  // namespace
