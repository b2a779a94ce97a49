// A debugger that does nothing but read: starts the program its arguments
// after the first name, writes every string it sends to the debugger's
// output (OutputDebugString) to the file the first names, in UTF-8, and
// exits with the program's exit code. What DebugView shows a shortcut's
// user, for a test to read.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length, nullptr, nullptr);
  return out;
}

std::string ReadDebugString(HANDLE process, const OUTPUT_DEBUG_STRING_INFO& info) {
  const size_t unit = info.fUnicode ? sizeof(wchar_t) : 1;
  std::vector<char> bytes(static_cast<size_t>(info.nDebugStringLength) * unit);
  SIZE_T read = 0;
  if (!ReadProcessMemory(process, info.lpDebugStringData, bytes.data(), bytes.size(), &read)) return {};
  std::wstring wide;
  if (info.fUnicode) {
    wide.assign(reinterpret_cast<const wchar_t*>(bytes.data()), read / sizeof(wchar_t));
  } else {
    wide.resize(read);
    wide.resize(static_cast<size_t>(
        MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(read), wide.data(), static_cast<int>(read))));
  }
  while (!wide.empty() && wide.back() == L'\0') wide.pop_back();
  return Utf8(wide);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 125;
  std::FILE* out = _wfopen(argv[1], L"wb");
  if (!out) return 125;
  std::wstring commandLine;
  for (int i = 2; i < argc; ++i) {
    if (i > 2) commandLine += L' ';
    commandLine += L'"' + std::wstring(argv[i]) + L'"';
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr,
                      &startup, &process)) {
    return 126;
  }
  DWORD exitCode = 127;
  for (bool running = true; running;) {
    DEBUG_EVENT event;
    if (!WaitForDebugEvent(&event, INFINITE)) break;
    DWORD continuation = DBG_CONTINUE;
    switch (event.dwDebugEventCode) {
      case OUTPUT_DEBUG_STRING_EVENT: {
        const std::string text = ReadDebugString(process.hProcess, event.u.DebugString);
        std::fwrite(text.data(), 1, text.size(), out);
        std::fflush(out);
        break;
      }
      case EXCEPTION_DEBUG_EVENT:
        // The program's own exceptions are its own to handle.
        if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT) {
          continuation = DBG_EXCEPTION_NOT_HANDLED;
        }
        break;
      case EXIT_PROCESS_DEBUG_EVENT:
        exitCode = event.u.ExitProcess.dwExitCode;
        running = false;
        break;
      case LOAD_DLL_DEBUG_EVENT:
        if (event.u.LoadDll.hFile) CloseHandle(event.u.LoadDll.hFile);
        break;
      case CREATE_PROCESS_DEBUG_EVENT:
        if (event.u.CreateProcessInfo.hFile) CloseHandle(event.u.CreateProcessInfo.hFile);
        break;
      default: break;
    }
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, continuation);
  }
  std::fclose(out);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(exitCode);
}
