#pragma once
// The one way platform modules include <windows.h>: the macros that rename framework operations are undone,
// so Windows functions are called by their explicit ...A or ...W names.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#undef DrawText
#undef PostMessage
#undef SendMessage
#undef GetMessage
#undef PeekMessage
#undef DispatchMessage
#undef CreateFile
#undef DeleteFile
#undef CopyFile
#undef MoveFile
#undef CreateWindow
#undef LoadIcon
#undef LoadCursor
#undef GetObject
#undef MessageBox
#undef FindWindow
#undef GetCommandLine
#undef GetModuleFileName
#undef RegisterClass
#undef SetWindowText
#undef GetWindowText
#undef CreateFont
#undef TextOut
#undef StartService
#undef Yield
#undef DebugBreak
#undef GetUserName
#undef LoadString
#undef CreateEvent
#undef CreateMutex
#undef GetTempPath
#undef Beep
