// The reference for the start-up benchmark: the least Win32 program that shows a window, then runs its loop.
#include <windows.h>

static LRESULT CALLBACK MinimalProc(HWND inWindow, UINT inMsg, WPARAM inW, LPARAM inL)
{
	if (inMsg == WM_DESTROY) PostQuitMessage(0);
	return DefWindowProcA(inWindow, inMsg, inW, inL);
}

int WINAPI WinMain(HINSTANCE inInstance, HINSTANCE, LPSTR, int inShow)
{
	WNDCLASSA wc = {};
	wc.lpfnWndProc = MinimalProc;
	wc.hInstance = inInstance;
	wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
	wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
	wc.lpszClassName = "MinimalWindow";
	RegisterClassA(&wc);
	HWND window = CreateWindowA("MinimalWindow", "Minimal Window", WS_OVERLAPPEDWINDOW, 100, 100, 400, 300, nullptr,
		nullptr, inInstance, nullptr);
	ShowWindow(window, inShow);
	UpdateWindow(window);
	MSG msg;
	while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
		TranslateMessage(&msg);
		DispatchMessageA(&msg);
	}
	return 0;
}
