// The credential store of tracker passwords, in memory.
#include "FuzzPlatform.h"
#include "CMyTrackerList.h"
#include <cstring>
#include <map>
#include <string>

namespace {

std::map<std::string, std::string> gPasswords;

std::string KeyOf(const u8 *inAddress, const u8 *inLogin)
{
	std::string address((const char *)inAddress + 1, inAddress[0]);
	return address + '/' + std::string((const char *)inLogin + 1, inLogin[0]);
}

}

void _TrackerStorePassword(const u8 *inAddress, const u8 *inLogin, const u8 *inPass)
{
	if (!inAddress || !inLogin) return;
	if (!inPass || !inPass[0]) gPasswords.erase(KeyOf(inAddress, inLogin));
	else gPasswords[KeyOf(inAddress, inLogin)] = std::string((const char *)inPass + 1, inPass[0]);
}

bool _TrackerLoadPassword(const u8 *inAddress, const u8 *inLogin, u8 *outPass)
{
	outPass[0] = 0;
	if (!inAddress || !inLogin) return false;
	auto found = gPasswords.find(KeyOf(inAddress, inLogin));
	if (found == gPasswords.end()) return false;
	size_t n = found->second.size() < kTrackerStringMax ? found->second.size() : kTrackerStringMax;
	std::memcpy(outPass + 1, found->second.data(), n);
	outPass[0] = (u8)n;
	return true;
}

void FuzzPlatform::ForgetPasswords() { gPasswords.clear(); }
