#pragma once
// OLE automation: creating and calling other programs' automation objects by name, and the server that publishes
// the URL-protocol object "Corvane.Protocol.1" of this program.
#include "Base.h"
#include "UGUID.h"

// A 16-byte automation variant, as the system lays it out; the caller clears it after use.
struct SOleVariant { u16 vt; u16 reserved[3]; u64 value; };

class UOleAutomation {
public:
	static bool CreateObject(const wchar_t *inProgID, TOleDispatch &outDispatch);	// the caller Releases it
	static bool CreateObject(const SGUID &inClassID, TOleDispatch &outDispatch);
	static void Release(TOleDispatch inDispatch);
	// inFormat: one letter an argument (i I r R c d s D e b v U, '&' before one passes it by reference).
	// Arguments: i I e b an int, r R d a double, c an s64, s a const wchar_t *, D U an interface pointer,
	// v an SOleVariant; by reference, a pointer to the value.
	static bool Invoke(TOleDispatch inDispatch, u16 inFlags, SOleVariant *outResult, const wchar_t *inName,
		const char *inFormat, ...);
	static void ClearVariant(SOleVariant &ioVariant);
	static bool RegisterServer(const char *inClassID, const char *inProgID, bool inLocalServer);
	static bool IsRegisteredServer(const char *inClassID, const char *inProgID, bool inLocalServer);
};

enum { kOleDispatchMethod = 1, kOleDispatchPropertyGet = 2, kOleDispatchPropertyPut = 4 };

// The server's identity; tests give it one of their own, so a running client is never reached instead.
extern const char *gProgID_Protocol_Handler;	// null: no URL-protocol server
extern const char *gClsid_Protocol_Handler;	// the class identifier in braces
extern SGUID _CLSID_PROTOCOL_HANDLER;	// the same value
bool _InitOleAutomationServer();
void _UninitOleAutomationServer();

// The URL-protocol object's methods, over texts already in the ANSI code page.
enum { kProtocolNameMaxSize = 128, kProtocolURLMaxSize = 256 };
s16 _ProtocolInitialize(const char *inProtocol, u32 inSize);	// 1 for exactly "corvane"
bool _IsProtocolURL(const char *inURL, u32 inSize);
bool _ProtocolOpen(const char *inURL, u32 inSize);	// false: refused, nothing kept or posted
u32 _CountInvokeArgs(const char *inFormat);

// The server path the registry is written and checked with; null gives back the program file's (tests use it).
void _SetOleServerPath(const char *inPath);
