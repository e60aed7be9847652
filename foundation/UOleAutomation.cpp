#include "UOleAutomation.h"

// Stand-in until the automation layer is built: nothing can be created or called.
const char *gProgID_Protocol_Handler = "Corvane.Protocol.1";

bool UOleAutomation::CreateObject(const wchar_t *, TOleDispatch &outDispatch) { outDispatch = nullptr; return false; }
bool UOleAutomation::CreateObject(const SGUID &, TOleDispatch &outDispatch) { outDispatch = nullptr; return false; }
void UOleAutomation::Release(TOleDispatch) {}
bool UOleAutomation::Invoke(TOleDispatch, u16, SOleVariant *, const wchar_t *, const char *, ...) { return false; }
void UOleAutomation::ClearVariant(SOleVariant &ioVariant) { ioVariant = SOleVariant(); }
bool UOleAutomation::RegisterServer(const char *, const char *, bool) { return false; }
bool UOleAutomation::IsRegisteredServer(const char *, const char *, bool) { return false; }
bool _InitOleAutomationServer() { return false; }
void _UninitOleAutomationServer() {}
