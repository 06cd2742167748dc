// The batch's children on Windows: CreateProcessW with exactly the child's own pipe ends inherited, each
// child in a process group of its own so that the console's Ctrl-C reaches only the parent, which passes
// it on as Ctrl-Break. Anonymous pipes cannot be waited on together, so the wait looks at every pipe and
// at the wake-up pipe, and sleeps a few milliseconds between looks until something came or the time is up.
#include "shop/batch/children.h"

#include <io.h>
#include <windows.h>

#include <psapi.h>

#include <cstdint>
#include <thread>

#include "shop/batch/command_line.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"

namespace shop::batch {
namespace {

using platform::UniqueHandle;

constexpr auto kLookPause = std::chrono::milliseconds(10);

ChildEvent EventOf(ChildEvent::Kind kind, std::size_t port) {
  ChildEvent event;
  event.kind = kind;
  event.port = port;
  return event;
}

// Reads what the pipe holds into the event; closes the pipe at its end. False when nothing came.
bool ReadSome(UniqueHandle& pipe, ChildEvent& event) {
  if (!pipe.Valid()) return false;
  DWORD available = 0;
  if (::PeekNamedPipe(pipe.Get(), nullptr, 0, nullptr, &available, nullptr) != 0 && available == 0) return false;
  char buffer[4096];
  DWORD n = 0;
  if (available == 0 || ::ReadFile(pipe.Get(), buffer, sizeof buffer, &n, nullptr) == 0 || n == 0) {
    pipe.Reset();
    event.closed = true;
    return true;
  }
  event.data.assign(buffer, n);
  return true;
}

bool Readable(int fd) {
  if (fd < 0) return false;
  DWORD available = 0;
  return ::PeekNamedPipe(reinterpret_cast<HANDLE>(::_get_osfhandle(fd)), nullptr, 0, nullptr, &available, nullptr) != 0 &&
         available > 0;
}

std::wstring ThisProgram() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace

struct Children::Child {
  std::size_t port = 0;
  DWORD pid = 0;
  UniqueHandle process;
  UniqueHandle report;
  UniqueHandle output;
};

// Windows always knows the running program's own file, so the start-up path is not needed.
void NoteProgramPath(const char* /*argv0*/) {}

std::vector<std::string> ProgramPaths() { return {platform::Utf8Of(ThisProgram())}; }

Children::Children(std::vector<std::string> programs) : programs_(std::move(programs)) {}
Children::~Children() = default;

bool Children::Start(std::size_t port, const ArgsForReport& args, std::string& error) {
  auto fail = [&] {
    error = platform::Win32ErrorText(::GetLastError());
    return false;
  };
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE r = nullptr;
  HANDLE w = nullptr;
  if (::CreatePipe(&r, &w, &inherit, 0) == 0) return fail();
  UniqueHandle reportRead(r), reportWrite(w);
  if (::CreatePipe(&r, &w, &inherit, 0) == 0) return fail();
  UniqueHandle outputRead(r), outputWrite(w);
  // The parent's ends stay here.
  ::SetHandleInformation(reportRead.Get(), HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(outputRead.Get(), HANDLE_FLAG_INHERIT, 0);
  UniqueHandle input(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));
  if (!input.Valid()) return fail();

  std::vector<std::string> argv{"hlx520-flash"};
  const std::vector<std::string> rest = args(static_cast<int>(reinterpret_cast<std::intptr_t>(reportWrite.Get())));
  argv.insert(argv.end(), rest.begin(), rest.end());
  std::wstring commandLine = platform::WideOf(CommandLineOf(argv));

  // Only these handles go to the child, so that one child's pipe ends never keep another's open.
  HANDLE inherited[] = {input.Get(), outputWrite.Get(), reportWrite.Get()};
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> attributeMemory(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeMemory.data());
  if (::InitializeProcThreadAttributeList(attributes, 1, 0, &size) == 0) return fail();
  const bool listed = ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                                  sizeof inherited, nullptr, nullptr) != 0;
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input.Get();
  startup.StartupInfo.hStdOutput = outputWrite.Get();
  startup.StartupInfo.hStdError = outputWrite.Get();
  startup.lpAttributeList = attributes;
  PROCESS_INFORMATION info{};
  const BOOL started = listed && ::CreateProcessW(platform::WideOf(programs_.empty() ? std::string() : programs_.front()).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                                  CREATE_NEW_PROCESS_GROUP | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                                                  nullptr, &startup.StartupInfo, &info);
  ::DeleteProcThreadAttributeList(attributes);
  if (!started) return fail();
  ::CloseHandle(info.hThread);
  Child& child = children_.emplace_back();
  child.port = port;
  child.pid = info.dwProcessId;
  child.process.Reset(info.hProcess);
  child.report = std::move(reportRead);
  child.output = std::move(outputRead);
  return true;
}

bool Children::Wait(std::chrono::milliseconds timeout, int wakeFd, std::vector<ChildEvent>& events) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    for (auto it = children_.begin(); it != children_.end();) {
      ChildEvent report = EventOf(ChildEvent::Kind::kReport, it->port);
      if (ReadSome(it->report, report)) events.push_back(std::move(report));
      ChildEvent output = EventOf(ChildEvent::Kind::kOutput, it->port);
      if (ReadSome(it->output, output)) events.push_back(std::move(output));
      if (it->report.Valid() || it->output.Valid()) {
        ++it;
        continue;
      }
      // Both pipes have closed: the child is ending, if it has not already.
      ::WaitForSingleObject(it->process.Get(), INFINITE);
      ChildEvent ended = EventOf(ChildEvent::Kind::kEnded, it->port);
      DWORD code = 0;
      ended.end = {::GetExitCodeProcess(it->process.Get(), &code) != 0 ? static_cast<int>(code) : kStartFailed, 0};
      FILETIME created{}, exited{}, kernel{}, user{};
      if (::GetProcessTimes(it->process.Get(), &created, &exited, &kernel, &user) != 0) {
        auto seconds = [](const FILETIME& t) {
          return static_cast<double>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
        };
        ended.cpuSeconds = seconds(kernel) + seconds(user);
      }
      PROCESS_MEMORY_COUNTERS memory{};
      if (::GetProcessMemoryInfo(it->process.Get(), &memory, sizeof memory) != 0) {
        ended.peakKib = static_cast<long>(memory.PeakWorkingSetSize / 1024);
      }
      events.push_back(std::move(ended));
      it = children_.erase(it);
    }
    if (!events.empty() || Readable(wakeFd) || std::chrono::steady_clock::now() >= deadline) return true;
    std::this_thread::sleep_for(kLookPause);
  }
}

// Every stop request goes on as Ctrl-Break: a process group can be sent no Ctrl-C.
void Children::Signal(int /*signal*/) {
  for (const Child& c : children_) ::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, c.pid);
}

bool Children::Empty() const { return children_.empty(); }

}  // namespace shop::batch
