// player-setup.exe in the Windows release: what a double-click on "setup"
// is for party machines, as player.exe is for the show. Starts the
// player.exe beside it with --setup (and whatever it was given) and ends.
#include <windows.h>

#include <string>
#include <vector>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  std::vector<wchar_t> name(MAX_PATH);
  DWORD length = 0;
  while ((length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()))) >= name.size()) {
    name.resize(name.size() * 2);
  }
  if (length == 0) return 1;
  std::wstring player(name.data(), length);
  player = player.substr(0, player.find_last_of(L"\\/") + 1) + L"player.exe";
  // Our own arguments follow our own name on the command line.
  std::wstring arguments = GetCommandLineW();
  size_t rest = 0;
  if (!arguments.empty() && arguments[0] == L'"') {
    rest = arguments.find(L'"', 1);
    rest = rest == std::wstring::npos ? arguments.size() : rest + 1;
  } else {
    rest = arguments.find(L' ');
    if (rest == std::wstring::npos) rest = arguments.size();
  }
  std::wstring commandLine = L"\"" + player + L"\" --setup" + arguments.substr(rest);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(player.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    MessageBoxW(nullptr, (L"Cannot start " + player).c_str(), L"Demo player", MB_OK | MB_ICONERROR);
    return 1;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 0;
}
