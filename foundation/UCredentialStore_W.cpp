/*
 * Keeps generic secrets in the Windows credential manager under a target name, persisted on the
 * local machine. Read copies out a secret that may be cut short, then wipes the system's copy
 * before freeing it.
 */
#include "UCredentialStore.h"
#include "UError.h"
#include "UMemory.h"
#include "Win.h"
#include <wincred.h>

bool UCredentialStore::Write(const char *inTarget, const void *inSecret, u32 inSize)
{
	Require(inTarget && (inSecret || !inSize));
	CREDENTIALA cred = {};
	cred.Type = CRED_TYPE_GENERIC;
	cred.TargetName = const_cast<char *>(inTarget);
	cred.CredentialBlobSize = inSize;
	cred.CredentialBlob = static_cast<LPBYTE>(const_cast<void *>(inSecret));
	cred.Persist = CRED_PERSIST_LOCAL_MACHINE;
	return ::CredWriteA(&cred, 0) != FALSE;
}

bool UCredentialStore::Read(const char *inTarget, void *outSecret, u32 inMaxSize, u32 &outSize)
{
	Require(inTarget && (outSecret || !inMaxSize));
	outSize = 0;
	PCREDENTIALA cred = nullptr;
	if (!::CredReadA(inTarget, CRED_TYPE_GENERIC, 0, &cred)) return false;
	// A stored empty secret leaves outSize at 0 and still returns true.
	if (cred->CredentialBlob) {
		// A secret longer than inMaxSize is cut short without error, and outSize tells how much
		// was copied.
		outSize = cred->CredentialBlobSize < inMaxSize ? cred->CredentialBlobSize : inMaxSize;
		UMemory::Copy(outSecret, cred->CredentialBlob, outSize);
		::SecureZeroMemory(cred->CredentialBlob, cred->CredentialBlobSize);
	}
	::CredFree(cred);
	return true;
}

void UCredentialStore::Delete(const char *inTarget)
{
	Require(inTarget);
	::CredDeleteA(inTarget, CRED_TYPE_GENERIC, 0);
}
