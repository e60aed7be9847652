#include "UFileSys.h"
#include "UError.h"
#include "Win.h"

TFileSysRef _FSGetModuleRef()
{
	char path[MAX_PATH];
	DWORD n = ::GetModuleFileNameA(nullptr, path, sizeof(path));
	if (n == 0 || n >= sizeof(path)) _FailLastWinError(__FILE__, __LINE__);
	return _FSNewRefFromWinPath(path, n);
}
