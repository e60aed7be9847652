#include "UOleAutomation.h"

void _InitOleAutomationServer() {}

void _UninitOleAutomationServer() {}
