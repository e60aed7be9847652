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
	static bool Invoke(TOleDispatch inDispatch, u16 inFlags, SOleVariant *outResult, const wchar_t *inName,
		const char *inFormat, ...);
	static void ClearVariant(SOleVariant &ioVariant);
	static bool RegisterServer(const char *inClassID, const char *inProgID, bool inLocalServer);
	static bool IsRegisteredServer(const char *inClassID, const char *inProgID, bool inLocalServer);
};

enum { kOleDispatchMethod = 1, kOleDispatchPropertyGet = 2, kOleDispatchPropertyPut = 4 };

extern const char *gProgID_Protocol_Handler;	// null: no URL-protocol server
bool _InitOleAutomationServer();
void _UninitOleAutomationServer();
