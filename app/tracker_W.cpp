// Tracker passwords in the system's credential store of the user, never in the preferences file.
#include "CMyTrackerList.h"
#include "UMemory.h"
#include "Win.h"
#include <wincred.h>
#include <cstring>

namespace {

// "Corvane tracker " address "/" login, NUL-ended; false when it would not fit.
bool MakeTarget(const u8 *inAddress, const u8 *inLogin, char *outTarget, u32 inMaxSize)
{
	static const char kPrefix[] = "Corvane tracker ";
	u32 prefix = sizeof(kPrefix) - 1;
	if (prefix + inAddress[0] + 1 + inLogin[0] + 1 > inMaxSize) return false;
	char *p = outTarget;
	std::memcpy(p, kPrefix, prefix);
	p += prefix;
	std::memcpy(p, inAddress + 1, inAddress[0]);
	p += inAddress[0];
	*p++ = '/';
	std::memcpy(p, inLogin + 1, inLogin[0]);
	p[inLogin[0]] = 0;
	return true;
}

}

void _TrackerStorePassword(const u8 *inAddress, const u8 *inLogin, const u8 *inPass)
{
	char target[600];
	if (!inAddress || !inLogin || !MakeTarget(inAddress, inLogin, target, sizeof(target))) return;
	if (!inPass || !inPass[0]) {
		::CredDeleteA(target, CRED_TYPE_GENERIC, 0);
		return;
	}
	CREDENTIALA cred = {};
	cred.Type = CRED_TYPE_GENERIC;
	cred.TargetName = target;
	cred.CredentialBlobSize = inPass[0];
	cred.CredentialBlob = const_cast<LPBYTE>(inPass + 1);
	cred.Persist = CRED_PERSIST_LOCAL_MACHINE;
	::CredWriteA(&cred, 0);	// a store that refuses leaves the password for this run only
}

bool _TrackerLoadPassword(const u8 *inAddress, const u8 *inLogin, u8 *outPass)
{
	outPass[0] = 0;
	char target[600];
	if (!inAddress || !inLogin || !MakeTarget(inAddress, inLogin, target, sizeof(target))) return false;
	PCREDENTIALA cred = nullptr;
	if (!::CredReadA(target, CRED_TYPE_GENERIC, 0, &cred)) return false;
	u32 n = cred->CredentialBlobSize < (u32)kTrackerStringMax ? cred->CredentialBlobSize : (u32)kTrackerStringMax;
	if (n && cred->CredentialBlob) std::memcpy(outPass + 1, cred->CredentialBlob, n);
	outPass[0] = (u8)n;
	::SecureZeroMemory(cred->CredentialBlob, cred->CredentialBlobSize);
	::CredFree(cred);
	return true;
}
