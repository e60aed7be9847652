// The user's credential store, in memory.
#include "FuzzPlatform.h"
#include "UCredentialStore.h"
#include "UError.h"
#include <cstring>
#include <map>
#include <string>

namespace {

std::map<std::string, std::string> gSecrets;

}

bool UCredentialStore::Write(const char *inTarget, const void *inSecret, u32 inSize)
{
	Require(inTarget && (inSecret || !inSize));
	// The secret is kept as a counted string, so zero bytes inside it survive; writing a target
	// again replaces its secret.
	gSecrets[inTarget] = std::string((const char *)inSecret, inSize);
	return true;
}

bool UCredentialStore::Read(const char *inTarget, void *outSecret, u32 inMaxSize, u32 &outSize)
{
	Require(inTarget && (outSecret || !inMaxSize));
	outSize = 0;
	auto found = gSecrets.find(inTarget);
	if (found == gSecrets.end()) return false;
	// A secret longer than inMaxSize is cut to it and still answers true; a missing target answers
	// false with outSize 0.
	outSize = found->second.size() < inMaxSize ? (u32)found->second.size() : inMaxSize;
	if (outSize) std::memcpy(outSecret, found->second.data(), outSize);
	return true;
}

void UCredentialStore::Delete(const char *inTarget)
{
	Require(inTarget);
	gSecrets.erase(inTarget);
}

void FuzzPlatform::ForgetPasswords() { gSecrets.clear(); }
