#include <windows.h>

#include <string>
#include <vector>

#include "platform/Process.h"
#include "platform/Text.h"

namespace platform {

namespace {

// One argument as the C runtime's parser reads it back: quoted when it has
// blanks or quotes, backslashes doubled only where a quote follows them.
std::wstring QuoteArgument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, L'\\');
  quoted.push_back(L'"');
  return quoted;
}

bool IsFile(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The folders of a PATH as the system reads it: split at semicolons, except
// within quotes, which are dropped (installers quote folders with blanks).
std::vector<std::wstring> PathFolders(const std::wstring& path) {
  std::vector<std::wstring> folders(1);
  bool quoted = false;
  for (wchar_t c : path) {
    if (c == L'"') {
      quoted = !quoted;
    } else if (c == L';' && !quoted) {
      folders.emplace_back();
    } else {
      folders.back() += c;
    }
  }
  std::erase_if(folders, [](const std::wstring& folder) { return folder.empty(); });
  return folders;
}

// CreateProcess would try the player's folder and the working folder before
// the PATH, so a production folder could bring its own "ffmpeg.exe". A bare
// name is looked up on the PATH alone; a path is taken as it is.
std::wstring FindProgram(const std::wstring& program) {
  if (program.find_first_of(L"/\\:") != std::wstring::npos) return program;
  const std::wstring name =
      program.size() > 4 && program.compare(program.size() - 4, 4, L".exe") == 0 ? program : program + L".exe";
  std::wstring path(GetEnvironmentVariableW(L"PATH", nullptr, 0), L'\0');
  path.resize(GetEnvironmentVariableW(L"PATH", path.data(), static_cast<DWORD>(path.size())));
  for (const std::wstring& folder : PathFolders(path)) {
    std::wstring candidate = folder + (folder.back() == L'\\' || folder.back() == L'/' ? L"" : L"\\") + name;
    if (IsFile(candidate)) return candidate;
  }
  return std::wstring();
}

}  // namespace

struct ChildProcess::Handles {
  HANDLE process = nullptr;
  HANDLE input = nullptr;
};

ChildProcess::ChildProcess() : handles_(std::make_unique<Handles>()) {}

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::vector<std::string>& arguments, Output output) {
  if (arguments.empty()) return nullptr;
  const std::wstring program = FindProgram(FromUtf8(arguments[0]));
  // The program's own name is read without escapes: a quote cannot be in it.
  if (program.empty() || program.find(L'"') != std::wstring::npos) return nullptr;
  std::wstring commandLine = L"\"" + program + L"\"";
  for (size_t i = 1; i < arguments.size(); ++i) commandLine += L" " + QuoteArgument(FromUtf8(arguments[i]));

  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) return nullptr;
  // Only the reading end goes to the child; it sees the end of its input
  // when we close ours.
  SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
  HANDLE nowhere = INVALID_HANDLE_VALUE;
  if (output == Output::kDiscarded) {
    nowhere =
        CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr);
  }
  const HANDLE printed = nowhere != INVALID_HANDLE_VALUE ? nowhere : GetStdHandle(STD_ERROR_HANDLE);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = readEnd;
  startup.hStdOutput = printed;
  startup.hStdError = printed;
  PROCESS_INFORMATION started = {};
  BOOL ok = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                           nullptr, &startup, &started);
  CloseHandle(readEnd);
  if (nowhere != INVALID_HANDLE_VALUE) CloseHandle(nowhere);
  if (!ok) {
    CloseHandle(writeEnd);
    return nullptr;
  }
  CloseHandle(started.hThread);
  std::unique_ptr<ChildProcess> process(new ChildProcess());
  process->handles_->process = started.hProcess;
  process->handles_->input = writeEnd;
  return process;
}

ChildProcess::~ChildProcess() { Finish(); }

bool ChildProcess::Write(const void* data, size_t bytes) {
  const char* at = static_cast<const char*>(data);
  while (bytes > 0 && handles_->input) {
    DWORD chunk = bytes > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes);
    DWORD written = 0;
    if (!WriteFile(handles_->input, at, chunk, &written, nullptr)) return false;
    at += written;
    bytes -= written;
  }
  return handles_->input != nullptr;
}

int ChildProcess::Finish() {
  Handles& handles = *handles_;
  if (handles.input) {
    CloseHandle(handles.input);
    handles.input = nullptr;
  }
  if (!handles.process) return -1;
  DWORD code = 0;
  bool exited =
      WaitForSingleObject(handles.process, INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(handles.process, &code);
  CloseHandle(handles.process);
  handles.process = nullptr;
  return exited ? static_cast<int>(code) : -1;
}

void ChildProcess::Kill() {
  if (handles_->process) TerminateProcess(handles_->process, 1);
}

std::string InstallAdvice(const std::string& program) {
  return "put " + program +
         ".exe on the PATH (the ffmpeg builds for Windows carry ffmpeg.exe and ffprobe.exe "
         "in their bin folder: add that folder to the PATH)";
}

}  // namespace platform
