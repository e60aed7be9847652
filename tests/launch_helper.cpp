// Started by the launch tests. Writes report.txt beside itself: its module path and its arguments, one a line.
// Given "window" it first opens a window and stays until the window is closed (or half a minute passes).
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <cstdio>
#include <cstring>
#include <string>

static LRESULT CALLBACK WindowProc(HWND inWindow, UINT inMsg, WPARAM inW, LPARAM inL)
{
	if (inMsg == WM_DESTROY || inMsg == WM_TIMER) {
		PostQuitMessage(0);
		return 0;
	}
	return DefWindowProcA(inWindow, inMsg, inW, inL);
}

static void OpenWindow()
{
	WNDCLASSA wc = {};
	wc.lpfnWndProc = WindowProc;
	wc.hInstance = GetModuleHandleA(nullptr);
	wc.lpszClassName = "CorvaneLaunchHelper";
	RegisterClassA(&wc);
	HWND window = CreateWindowExA(0, wc.lpszClassName, "launch helper", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
		300, 200, nullptr, nullptr, wc.hInstance, nullptr);
	SetTimer(window, 1, 30000, nullptr);
}

// Written under another name and moved in place, so a waiting test never reads half a report.
static void WriteReport(int argc, char **argv)
{
	char module[MAX_PATH];
	DWORD n = GetModuleFileNameA(nullptr, module, sizeof(module));
	std::string dir(module, n);
	dir.resize(dir.rfind('\\') + 1);
	std::string report = std::string(module, n) + "\n";
	for (int i = 1; i < argc; i++) report += std::string(argv[i]) + "\n";
	std::string temp = dir + "report.tmp", final = dir + "report.txt";
	FILE *f = std::fopen(temp.c_str(), "wb");
	if (!f) return;
	std::fwrite(report.data(), 1, report.size(), f);
	std::fclose(f);
	MoveFileExA(temp.c_str(), final.c_str(), MOVEFILE_REPLACE_EXISTING);
}

int main(int argc, char **argv)
{
	bool window = argc == 2 && std::strcmp(argv[1], "window") == 0;
	if (window) OpenWindow();
	WriteReport(argc, argv);
	if (!window) return 0;
	MSG msg;
	while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
	return 0;
}
