// Bookmark files and corvane: URLs: the record decoded against its table, written and read back through the files
// in memory with the password kept apart, and URLs split into parts that stay inside the text.
#include "CMyBookmarks.h"
#include "FuzzPlatform.h"
#include "UError.h"
#include "UFileSys.h"
#include "UMemory.h"
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kBookmarkPath[] = "C:\\Corvane\\Bookmarks\\Fuzz.cbm";

std::string Text(const u8 *inText) { return std::string((const char *)inText + 1, inText[0]); }

// The table: sizes at 134, 168, 202, cut to 32, 32, 255; data right after each.
std::string Field(const u8 *inRecord, u32 inSizeOffset, u32 inMax)
{
	u32 size = (u32)inRecord[inSizeOffset] << 8 | inRecord[inSizeOffset + 1];
	if (size > inMax) size = inMax;
	return std::string((const char *)inRecord + inSizeOffset + 2, size);
}

void CheckRecord(const u8 *inBytes, u32 inSize)
{
	std::vector<u8> own(inBytes, inBytes + inSize);
	SMyServerConfig config;
	s32 error = 0;
	bool read = false;
	try {
		read = CMyBookmarks::Decode(inSize ? own.data() : nullptr, inSize, config);
	} catch (const SError &err) {
		if (err.type != errorType_General) std::abort();
		error = err.id;
	}
	s32 expectedError = inSize < 6 ? 9 : std::memcmp(inBytes, "CRsc", 4) ? 8 : 0;
	bool v1 = !expectedError && inBytes[4] == 0 && inBytes[5] == 1;
	if (v1 && inSize < kBookmarkSize) expectedError = 9;
	if (error != expectedError || read != (v1 && !expectedError)) std::abort();
	if (!read) {
		if (!error && (config.address[0] || config.login[0] || config.password[0])) std::abort();
		return;
	}
	if (Text(config.address) != Field(inBytes, 202, 255) || Text(config.login) != Field(inBytes, 134, 32) ||
			Text(config.password) != Field(inBytes, 168, 32))
		std::abort();

	// Written out, the record keeps address and login, never the password; read back, the password comes from
	// the credential store.
	FuzzPlatform::AddFile(kBookmarkPath, inBytes, inSize);
	StFileSysRef file(UFileSys::New(kProgramFolder, (const u8 *)"\x09" "Bookmarks", (const u8 *)"\x08" "Fuzz.cbm",
		0, nullptr));
	CMyBookmarks::Write(file.mRef, config);
	std::vector<u8> written;
	if (!FuzzPlatform::GetFile(kBookmarkPath, written) || written.size() != kBookmarkSize) std::abort();
	if (Field(written.data(), 168, 255).size() || Field(written.data(), 202, 255) != Text(config.address) ||
			Field(written.data(), 134, 255) != Text(config.login))
		std::abort();
	for (u32 i = 6; i < 134; i++)
		if (written[i]) std::abort();
	SMyServerConfig back;
	CMyBookmarks::Read(file.mRef, back);
	if (Text(back.address) != Text(config.address) || Text(back.login) != Text(config.login) ||
			Text(back.password) != Text(config.password))
		std::abort();
	FuzzPlatform::RemoveAllFiles();
	FuzzPlatform::ForgetPasswords();
}

void CheckURL(const u8 *inBytes, u32 inSize)
{
	std::vector<u8> own(inBytes, inBytes + inSize);
	SMyCorvaneURL url;
	bool ok = CMyBookmarks::SplitURL(inSize ? own.data() : nullptr, inSize, url);
	if (!ok) {
		if (url.path || url.pathSize || url.server.address[0]) std::abort();
		return;
	}
	std::string prefix((const char *)inBytes, 8);
	for (char &c : prefix) c = (char)(c >= 'A' && c <= 'Z' ? c + 32 : c);
	if (inSize <= 8 || prefix != "corvane:") std::abort();
	if (url.server.login[0] > 32 || url.server.password[0] > 32) std::abort();
	if (url.path && (url.path < own.data() || url.path + url.pathSize > own.data() + inSize)) std::abort();
	if (!url.path && url.pathSize) std::abort();
	// The address is text of the URL, and never holds the '/' that starts the path.
	std::string all((const char *)inBytes, inSize), address = Text(url.server.address);
	if (all.find(address) == std::string::npos || address.find('/') != std::string::npos) std::abort();
}

void Exercise(CFuzzInput &ioInput)
{
	u8 which = ioInput.TakeByte() % 2;
	u32 size = 0;
	const u8 *bytes = ioInput.TakeRest(size);
	if (which == 0) CheckRecord(bytes, size);
	else CheckURL(bytes, size);
}

}	// namespace

extern "C" int LLVMFuzzerTestOneInput(const u8 *inData, size_t inSize)
{
	return FuzzPlatform::RunChecked(inData, inSize, Exercise);
}
