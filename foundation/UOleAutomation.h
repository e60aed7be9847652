#pragma once
// The OLE automation server with the URL-protocol object. Stand-in until it is built: starts nothing.
void _InitOleAutomationServer();
void _UninitOleAutomationServer();
