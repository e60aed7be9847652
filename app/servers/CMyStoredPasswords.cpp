/*
 * Turns a password kind, an address and a login into a NUL-ended key for the credential store,
 * then reads, writes or deletes the password under that key. Every public call first builds the
 * key with MakeTarget into a stack buffer of kMaxTarget bytes, and gives up when the key does not
 * fit.
 */
#include "CMyStoredPasswords.h"
#include "UCredentialStore.h"
#include "UMemory.h"
#include <cstring>

namespace {

// The longer prefix is 17 bytes, so the largest possible key is 17 + 255 + 1 + 255 + 1 = 529
// bytes, which fits.
const u32 kMaxTarget = 600;	// a prefix, 255 bytes of address, a slash and 255 of login

}

bool CMyStoredPasswords::MakeTarget(EMyPasswordKind inKind, const u8 *inAddress, const u8 *inLogin, char *outTarget,
	u32 inMaxSize)
{
	if (!inAddress || !inLogin) return false;
	const char *prefix = inKind == passwordOf_Tracker ? "Corvane tracker " : "Corvane bookmark ";
	u32 prefixSize = (u32)std::strlen(prefix);
	// The two 1s are the slash and the closing NUL: a 17-byte prefix with a 10-byte address and a
	// 5-byte login needs 34 bytes.
	if (prefixSize + inAddress[0] + 1 + inLogin[0] + 1 > inMaxSize) return false;
	char *p = outTarget;
	UMemory::Copy(p, prefix, prefixSize);
	p += prefixSize;
	UMemory::Copy(p, inAddress + 1, inAddress[0]);
	p += inAddress[0];
	*p++ = '/';
	UMemory::Copy(p, inLogin + 1, inLogin[0]);
	// The NUL goes right after the login without moving p; the size check above left room for it.
	p[inLogin[0]] = 0;
	return true;
}

bool CMyStoredPasswords::Store(EMyPasswordKind inKind, const u8 *inAddress, const u8 *inLogin, const u8 *inPassword)
{
	char target[kMaxTarget];
	if (!MakeTarget(inKind, inAddress, inLogin, target, sizeof(target))) return false;
	// A null or empty password deletes the entry and counts as success, whether or not an entry
	// was there.
	if (!inPassword || !inPassword[0]) {
		UCredentialStore::Delete(target);
		return true;
	}
	return UCredentialStore::Write(target, inPassword + 1, inPassword[0]);
}

bool CMyStoredPasswords::Load(EMyPasswordKind inKind, const u8 *inAddress, const u8 *inLogin, u8 *outPassword,
	u32 inMax)
{
	// Cleared first, so that every false return leaves an empty string behind.
	outPassword[0] = 0;
	char target[kMaxTarget];
	// The length byte holds at most 255, so a larger inMax is cut down to that.
	if (inMax > 255) inMax = 255;
	if (!MakeTarget(inKind, inAddress, inLogin, target, sizeof(target))) return false;
	u32 n = 0;
	if (!UCredentialStore::Read(target, outPassword + 1, inMax, n)) return false;
	outPassword[0] = (u8)n;
	return true;
}

void CMyStoredPasswords::Forget(EMyPasswordKind inKind, const u8 *inAddress, const u8 *inLogin)
{
	char target[kMaxTarget];
	if (MakeTarget(inKind, inAddress, inLogin, target, sizeof(target))) UCredentialStore::Delete(target);
}
